"""The pages in a real browser. With $SCREENSHOTS naming a folder, pictures of them are left there."""

import os

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import wait_for
from web import WEB_SLOT, add_user, package_files, start_web_device, wait_until_serving, zipped

PHONE_WIDTH, DESK_WIDTH = 360, 1200
ORIFICE_SLOT, ORIFICE_RUN = 10, 20
OVERFLOWS = "return [...document.querySelectorAll('html, .card')].some((box) => box.scrollWidth > box.clientWidth)"


class Browser:
    def __init__(self, driver):
        self.driver = driver

    def __getitem__(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def sees(self, text):
        wait_for(lambda: text in self.driver.execute_script("return document.body?.innerText ?? ''"), repr(text))

    def type(self, element_id, *keys):
        self[element_id].clear()
        self[element_id].send_keys(*keys)

    def log_in(self, url, user="raviz", password="raviz"):
        """Waits for the answer: the page that a login leads to, or the login page's reason. A page asked for before
        the login's own move to its page would be left again at once, on a slow machine."""
        self.driver.get(url)
        self.driver.find_element(By.NAME, "userName").send_keys(user, Keys.TAB, password, Keys.ENTER)
        wait_for(
            lambda: self.driver.current_url.endswith("/pages/admin.html")
            or self.driver.find_elements(By.CSS_SELECTOR, "#login-message:not(:empty)"),
            "the login's answer",
        )

    def check_layout(self, name):
        for width in (PHONE_WIDTH, DESK_WIDTH):
            metrics = {"width": width, "height": 1700 if width == PHONE_WIDTH else 800, "deviceScaleFactor": 1, "mobile": False}
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
            assert not self.driver.execute_script(OVERFLOWS)
            if folder := os.environ.get("SCREENSHOTS"):
                self.driver.save_screenshot(f"{folder}/{name}-{width}.png")


@pytest.fixture
def browser():
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--disable-dev-shm-usage", "--ignore-certificate-errors"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium does not start as root otherwise
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    with webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options) as driver:
        yield Browser(driver)
        assert [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"] == []


def test_a_technician_sets_the_device_up_and_upgrades_it(device, browser):
    curl = start_web_device(device, {ORIFICE_SLOT: ORIFICE_RUN}, speed=2)
    browser.log_in(curl.base, password="wrong")
    browser.sees("*Incorrect Username or Password")
    browser.check_layout("login")
    browser.log_in(curl.base)
    browser.sees("none recorded")
    browser.sees("VURav Ezovuv")

    browser.type("address", "0.0.2", Keys.ENTER)
    browser.sees("Quendaris 32 Bit")
    browser.type("value", "read-only", Keys.ENTER)
    browser.sees("The device refused the write")
    browser.type("address", "0.0.5")
    browser.type("value", "<b>Well 7</b>", Keys.ENTER)
    browser.sees("<b>Well 7</b>")
    assert curl.read("0.0.5").strip() == "<b>Well 7</b>"
    # A log period below a minute is stored as one.
    browser.type("address", "10.2.0")
    browser.type("value", "7", Keys.ENTER)
    browser.sees("Written to 10.2.0, which took 60 in place of 7.")

    def upload(files):
        package = device.root.parent / "package.zip"
        package.write_bytes(zipped(files))
        wait_for(browser["package"].is_enabled, "the upload form")
        browser["package"].send_keys(str(package))
        browser["upload"].click()

    upload(package_files("0"))
    browser.sees("Failure in FlashPartNumber match.")
    browser.check_layout("admin")

    files = package_files(curl.read("0.0.1"))
    upload({**files, "web/large": bytes(4_000_000)})
    browser.sees("Unpacking")
    browser.check_layout("upload")
    browser["abort"].click()
    browser.sees("The upload was aborted")

    upload(files)
    browser.sees("The package is accepted")
    wait_until_serving(device, starts=2)
    browser.log_in(browser["return"].get_attribute("href"))
    browser.sees("SUCCESS: Upgraded web 0.0 to 7.1")

    browser["logout"].click()
    browser.sees("You are logged out")
    browser.check_layout("logout")
    browser.driver.get(curl.base + "/pages/admin.html")
    browser.sees("Your session is not valid")
    browser.sees("It ended with a log-out")


def test_settings_are_for_the_administrator_and_https_takes_the_browser_along(device, browser):
    curl = start_web_device(device)
    add_user(device, "Ann Lee", "secret", "User")
    browser.log_in(curl.base, "Ann Lee", "secret")
    browser.sees("Only an administrator may install software.")
    assert not browser["https"].is_enabled()

    for scheme in ("https:", "http:"):
        browser.log_in(curl.base)
        browser.sees("none recorded")
        wait_for(browser["https"].is_enabled, "the settings")
        browser["https"].click()
        browser.type("sessions", "6", Keys.ENTER)
        wait_for(lambda: browser.driver.current_url.endswith("login.html"), "the login page")
        assert browser.driver.current_url.startswith(scheme)
    browser.log_in(curl.base)
    browser.sees("none recorded")
    assert curl.read("4.101.2~4.102.1") == "0~6"


def test_the_login_page_says_when_a_session_frees_up(device, browser):
    curl = start_web_device(device)
    assert curl.write(f"{WEB_SLOT}.102.1=1") == "true"  # the administrator's is the only one
    browser.log_in(curl.base)
    browser.sees("*Maximum Session limit is reached\nA session frees up when its user logs out, or after 60000 minutes")

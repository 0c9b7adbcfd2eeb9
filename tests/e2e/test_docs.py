"""What the docs say a user sees: the blocks of the first hour's own apps commissioned as they stand, fed as the page
says, and the figures that the page gives; and the web page's own example."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import PROGRAM, PROJECT, wait_for
from sample_site import SAMPLE, SampleSite, commission

FIRST_HOUR = (PROJECT / "docs/first-hour.md").read_text()


def own_apps():
    """Each section of "Apps of your own": its title, its site block, the registers it reads and what they read."""
    part = FIRST_HOUR.split("## 9. Apps of your own", 1)[1]
    sections = []
    for section in re.split(r"\n### ", part)[1:]:
        title = section.splitlines()[0]
        block = re.search(r"```ini\n(.*?)```", section, re.S).group(1)
        if web := re.search(r"-d 'Register=([^']*)'\n(.*)\n```", section):
            sections.append((title, block, *web.groups()))
    return sections


def enron_host():
    """The host's command of the Enron section, and what it printed."""
    return re.search(r"\$ python3 -c '(.*)'\n(.*)\n```", FIRST_HOUR.split("### An Enron view", 1)[1]).groups()


def same(read, given):
    """A number to the digits that the page gives, or a text as it stands; none with blanks about it."""
    if read != read.strip() or given != given.strip():
        return False
    try:
        return float(read) == pytest.approx(float(given), rel=1e-4, abs=1e-6)
    except ValueError:
        return read == given


def test_an_app_pages_block_is_the_one_that_the_first_hour_runs():
    part = FIRST_HOUR.split("## 9. Apps of your own", 1)[1]
    blocks = {block.splitlines()[0]: block for block in re.findall(r"```ini\n(.*?)```", part, re.S)}
    shown = {}
    for page in (PROJECT / "docs/registers").glob("*.md"):
        for block in re.findall(r"```ini\n(.*?)```", page.read_text(), re.S):
            if block.splitlines()[0] in blocks:
                assert block == blocks[block.splitlines()[0]], page.name
                shown[page.name] = block
    assert sorted(shown) == ["chromatograph-client.md", "chromatograph-slave.md", "chromatograph.md", "cone.md",
                             "coriolis.md", "enron.md", "liquid.md", "nist14-gas.md", "nist14-liquid.md", "nozzle.md",
                             "pump.md", "tank.md", "wedge.md"]


def peer_word(word, device, folder):
    """A port of the page's device at the default offset becomes that of this device; the page's folder the test's."""
    if re.fullmatch(r"8\d\d\d", word):
        return str(device.port(int(word) - 8000))
    return str(folder) if word == "/tmp/drive" else word


def test_each_app_of_the_first_hour_shows_the_figure_that_its_section_gives(device, tmp_path):
    sections = own_apps()
    assert [title for title, *_ in sections] == ["A cone run", "A nozzle run", "A wedge run", "A NIST14 gas run",
                                                 "A NIST14 liquid run", "A crude-oil liquid run", "A Coriolis run", "A tank", "A pump",
                                                 "A chromatograph", "A chromatograph client", "A chromatograph slave"]
    enron = re.search(r"```ini\n(\[slot \d+ enron\].*?)```", FIRST_HOUR, re.S).group(1)
    site = SampleSite(device, "".join(block for _, block, *_ in sections) + enron)
    # The simulated peers, started as the page says, on this device's ports and in a folder of the test's.
    words = re.search(r'echo "([^"]*)" > /tmp/drive/words', FIRST_HOUR).group(1)
    (tmp_path / "words").write_text(words + "\n")
    peers, senders = [], []
    for line in re.findall(r"^python3 (tests/e2e/.*)$", FIRST_HOUR, re.M):
        command = [sys.executable, "-B", *(peer_word(word, device, tmp_path) for word in line.split())]
        (senders if "forward" in command else peers).append(command)
    assert len(peers) == 3 and len(senders) == 1
    processes = [subprocess.Popen(command, cwd=PROJECT) for command in peers]
    try:
        site.start()
        admin = site.log_in()
        for command in senders:
            wait_for(lambda: subprocess.run(command, cwd=PROJECT, capture_output=True).returncode == 0, command)

        def differing():
            """The sections whose registers do not read what the page gives, and what they read."""
            found = {}
            for title, _, registers, answer in sections:
                read, expected = (admin.read(registers) or "").split("~"), answer.split("~")
                if len(read) != len(expected) or not all(map(same, read, expected)):
                    found[title] = "~".join(read)
            return found

        # The rates settle within seconds; the pump waits for its first poll.
        try:
            wait_for(lambda: not differing(), "every section's figure", 60)
        except AssertionError:
            pytest.fail(f"read otherwise than the page says: {differing()}")

        # The liquid run's figures against those worked out by hand from the reference state of propane, to the
        # engine's stated accuracy for a pure liquid (0.15 % in density, half that in a flow by its square root).
        liquid = FIRST_HOUR.split("### A NIST14 liquid run", 1)[1].split("\n### ", 1)[0]
        density = float(re.search(r"weighs ([\d.]+) kg/m3", liquid).group(1))
        tons = float(re.search(r"([\d.]+) US tons a day", liquid).group(1))
        mass, _, flowing = admin.read(next(r for t, _, r, _ in sections if t == "A NIST14 liquid run")).split("~")
        assert float(flowing) == pytest.approx(density, rel=1.5e-3)
        assert float(mass) == pytest.approx(tons, rel=7.5e-4)

        # The Enron host's own command, on this device's port.
        command, printed = enron_host()
        command = command.replace("port=8603", f"port={device.port(603)}")
        floats = subprocess.run([sys.executable, "-c", command], capture_output=True, text=True, check=True).stdout
        assert eval(floats) == pytest.approx(eval(printed), rel=1e-4)
    finally:
        for process in processes:
            process.kill()
            process.wait()


def test_the_web_pages_example_reads_the_sample_site_and_every_page_links_the_other_pages(device):
    page = (PROJECT / "docs/web.md").read_text()
    registers, answer = re.search(r"GetValuesFromRegister.lsp -d register=(\S+) +# (.*)", page).groups()
    site = SampleSite(device).start()
    admin = site.log_in()
    read = admin.read(registers).split("~")
    assert len(read) == 2 and read[0] == answer.split("~")[0] and same(read[1], answer.split("~")[1])

    pages = {"admin.html", "operator.html", "alarms.html", "records.html", "trends.html"}
    for name in pages:
        html = admin.get(f"/pages/{name}")
        header = html.split("<header", 1)[1].split("</header>", 1)[0]
        links, in_header = (set(re.findall(r'href="([a-z]+\.html)"', text)) for text in (html, header))
        # The operator page leaves the way to the configuration out of its header.
        assert links == pages - {name} and links - in_header <= {"admin.html"}, name


def test_the_first_hours_transmitter_reads_as_the_page_says(device, tmp_path):
    """Section 1's commands as they stand, on this device's port and with the page's folder the test's."""
    section = FIRST_HOUR.split("## 1. ", 1)[1].split("\n## ", 1)[0]
    block = re.search(r"```\n(.*?)```", section, re.S).group(1)
    commands = [line[2:].removesuffix(" &").replace("/tmp/", f"{tmp_path}/") for line in block.splitlines() if line.startswith("$ ")]
    cable, player, program, poll = commands
    printed = [line for line in block.splitlines() if not line.startswith("$ ")]
    made = commission(device, SAMPLE + (PROJECT / "site/transmitter.site").read_text())
    assert made.returncode == 0, made.stderr
    peers = [subprocess.Popen(cable.split())]
    try:
        wait_for(lambda: (tmp_path / "ttyTransmitter").exists(), "the pseudo-terminals")
        peers.append(subprocess.Popen([sys.executable, "-B", *player.split()[1:]], cwd=PROJECT))
        assert program.split()[0] == "build/release/quendaris"
        device.start(*program.split()[3:], speed=1)
        words = poll.replace("-p 8502", f"-p {device.port(502)}").split()

        def answer():
            done = subprocess.run(words, capture_output=True, text=True)
            return [line for line in done.stdout.splitlines() if line.startswith("[")]

        wait_for(lambda: [line.split() for line in answer()] == [line.split() for line in printed], str(printed), 60)
    finally:
        for peer in peers:
            peer.kill()
            peer.wait()


def test_the_first_hours_start_listens_where_commission_said_without_being_told_the_offset(device):
    """Section 3 as it stands, on this test's offset and root: what commission prints, then what the program prints at
    a start without --port-offset, which takes the offset that commission kept."""
    section = FIRST_HOUR.split("## 3. ", 1)[1].split("\n## ", 1)[0]
    block = re.search(r"```\n(.*?)```", section, re.S).group(1)
    shown = 23100

    def here(text):
        ports = re.sub(r"\b23[0-9]{3}\b", lambda number: str(int(number.group()) - shown + device.offset), text)
        return ports.replace("/tmp/new-device", str(device.root))

    made, started = [here(part).splitlines() for part in block.split("\n\n$ ")]
    command, printed = made[0].removeprefix("$ ").split(), made[1:]
    assert command[:2] == ["build/release/commission", "site/sample.site"]
    done = subprocess.run([PROGRAM.with_name("commission"), PROJECT / command[1], *command[2:]], capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == printed

    program, console = started[0].split(), started[1:]
    assert program[0] == "build/release/quendaris" and "--port-offset" not in program
    output = device.root.parent / "started.txt"
    with output.open("w") as file:
        process = subprocess.Popen([PROGRAM, *program[1:]], stdout=file, stderr=subprocess.STDOUT)
    try:
        wait_for(lambda: output.read_text().splitlines() == console, str(console), 60)
    finally:
        process.terminate()
        process.wait(60)

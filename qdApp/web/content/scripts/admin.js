import { ask, attempt, cookie, element, leaveWhenIdle, noteUse, read, say, setUpLogOut } from "./device.js";
import { SystemRegister, nth } from "./published.js";
import { refreshRegisters, setUpRegisters } from "./registers.js";
import { setUpSettings } from "./settings.js";
import { isUploading, setUpSoftware } from "./software.js";

const WEB_APP_TYPE = "88";
const SPARE_TYPES = ["255", "???"];
const LOGIN_SETTING = 1;
const REFRESH_MS = 2000;

async function showDevice() {
  const [station, place] = await read([SystemRegister.stationId, SystemRegister.location]);
  if (station) element("station").textContent = station;
  element("location").textContent = place;
  element("user").textContent = cookie("uname");
}

/** Lists the apps and returns the slot of the web server app. The system app numbers slots from 1. */
async function showApps() {
  const [count] = await read([SystemRegister.slotCount]);
  const types = await read(Array.from({ length: Number(count) }, (_, slot) => nth(SystemRegister.appTypes, slot)));
  const slots = [...types.keys()].filter((slot) => !SPARE_TYPES.includes(types[slot]));
  const [names, partNumbers] = await Promise.all(
    [SystemRegister.appNames, SystemRegister.appPartNumbers].map((column) => read(slots.map((slot) => nth(column, slot)))),
  );
  slots.forEach((slot, position) => {
    const row = element("apps").tBodies[0].insertRow();
    for (const text of [slot, names[position], types[slot], partNumbers[position]]) row.insertCell().textContent = text;
  });
  return types.indexOf(WEB_APP_TYPE);
}

async function mayManage() {
  if ((await ask("GetConfiguration", { configParam: LOGIN_SETTING })) !== "ENABLED") return true;
  return (await ask("VerifyAdminUser", { userName: cookie("uname") })) === "true";
}

async function keepUp() {
  if (isUploading()) {
    noteUse();
  } else if (!(await leaveWhenIdle("page-message", Number(element("timeout").defaultValue))) && !document.hidden) {
    await refreshRegisters();
  }
  setTimeout(keepUp, REFRESH_MS);
}

setUpLogOut("page-message");

attempt("page-message", async () => {
  if (new URLSearchParams(location.search).has("Popup")) {
    say("page-message", "The web user file is missing, so nobody had to log in. A restart creates it again.", "error");
  }
  setUpRegisters();
  const [webSlot, isAdmin] = await Promise.all([showApps(), mayManage(), showDevice()]);
  await Promise.all([setUpSettings(webSlot, isAdmin), setUpSoftware(webSlot, isAdmin)]);
  keepUp();
});

// The web server app's own settings.

import { Refusal, element, endSession, leave, onSubmit, read, say, write } from "./device.js";
import { WebRegister, inSlot } from "./published.js";

// In the order of writing: switching the login on can take away the right to write the rest.
const SETTINGS = [
  { id: "timeout", register: WebRegister.sessionMinutes, name: "time-out" },
  { id: "sessions", register: WebRegister.sessionCount, name: "number of sessions" },
  { id: "threads", register: WebRegister.httpCommands, name: "number of request threads", note: " The request threads change at the next restart." },
  { id: "https", register: WebRegister.httpsEnabled, name: "HTTPS setting", startsOver: true },
  { id: "login-required", register: WebRegister.loginRequired, name: "login setting", startsOver: true },
];

const isSwitch = (input) => input.type === "checkbox";
const valueOf = (input) => (isSwitch(input) ? Number(input.checked) : input.value);
const isChanged = (input) => (isSwitch(input) ? input.checked !== input.defaultChecked : input.value !== input.defaultValue);

function showStored(input, value) {
  if (isSwitch(input)) input.defaultChecked = Number(value) !== 0;
  else input.defaultValue = value;
}

async function startOver() {
  // Once HTTPS is off no new secure connection is accepted, so the session may have to time out by itself.
  await endSession().catch(() => {});
  // A browser keeps secure cookies from a plain page, which then could not set its own.
  // Cookies of older versions named the host as their domain, and are another cookie than one that names none.
  for (const name of ["sessionId", "uname", "timeout"]) {
    document.cookie = `${name}=; Max-Age=0; Path=/`;
    document.cookie = `${name}=; Max-Age=0; Path=/; Domain=${location.hostname}`;
  }
  await leave("/lsp/Localhost.lsp");
}

async function save(slot) {
  const changed = SETTINGS.filter(({ id }) => isChanged(element(id)));
  for (const { id, register, name } of changed) {
    const value = valueOf(element(id));
    if (!(await write(inSlot(register, slot), value))) throw new Refusal(`The device refused the ${name}.`);
    showStored(element(id), value);
  }
  if (changed.some(({ startsOver }) => startsOver)) await startOver();
  say("settings-message", changed.length ? "Saved." + changed.map(({ note }) => note).join("") : "Nothing was changed.", "good");
}

export async function setUpSettings(slot, isAdmin) {
  const values = await read(SETTINGS.map(({ register }) => inSlot(register, slot)));
  SETTINGS.forEach(({ id }, position) => showStored(element(id), values[position]));
  element("settings-form").firstElementChild.disabled = !isAdmin;
  if (!isAdmin) say("settings-message", "Only an administrator may change these settings.");
  onSubmit("settings-form", "settings-message", () => save(slot));
}

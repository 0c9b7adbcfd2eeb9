// Reading and writing registers, and the list of those whose values are kept up to date.

import { Refusal, UNREADABLE, attempt, element, onSubmit, read, say, write } from "./device.js";
import { SystemRegister } from "./published.js";

const STORAGE_KEY = "watchedRegisters";
const CLOCK = SystemRegister.dateAndTimeText;
const LONGEST_LIST = 40;

let watched = JSON.parse(localStorage.getItem(STORAGE_KEY)) ?? [CLOCK];
const valueCells = new Map();

function button(text, label, onclick) {
  return Object.assign(document.createElement("button"), { textContent: text, ariaLabel: label, onclick });
}

function showValue(address, value) {
  const cell = valueCells.get(address);
  const text = value === UNREADABLE ? "cannot be read" : value;
  if (cell && cell.textContent !== text) cell.textContent = text;
}

function addRow(address) {
  const row = element("watched").tBodies[0].insertRow(0);
  const [name, value, action] = [row.insertCell(), row.insertCell(), row.insertCell()];
  name.className = value.className = "figure";
  name.append(
    button(address, `Edit ${address}`, () => {
      element("address").value = address;
      element("value").value = value.textContent;
      element("value").select();
    }),
  );
  action.append(button("Remove", `Remove ${address}`, () => unwatch(address)));
  valueCells.set(address, value);
}

function remember(addresses) {
  watched = addresses;
  localStorage.setItem(STORAGE_KEY, JSON.stringify(watched));
}

function unwatch(address) {
  valueCells.get(address).parentElement.remove();
  valueCells.delete(address);
  remember(watched.filter((each) => each !== address));
}

function watch(address, value) {
  if (!watched.includes(address)) {
    if (watched.length >= LONGEST_LIST) unwatch(watched[0]);
    remember([...watched, address]);
    addRow(address);
  }
  showValue(address, value);
}

/** The address as typed, and its register without the two numbers of a bit field. */
function typedAddress() {
  const address = element("address").value.trim();
  const [app, array, index] = address.split(".").map(Number);
  if (!/^\d+\.\d+\.\d+(\.\d+\.\d+)?$/.test(address) || app > 255 || array > 255 || index > 65535) {
    throw new Refusal("An address is app.array.index, such as 0.0.4, with app and array up to 255.");
  }
  return [address, `${app}.${array}.${index}`];
}

async function readTyped() {
  const [, register] = typedAddress();
  const [value] = await read([register]);
  if (value === UNREADABLE) throw new Refusal(`${register} does not exist, or cannot be shown as text.`);
  element("value").value = value;
  watch(register, value);
}

async function writeTyped() {
  const [address, register] = typedAddress();
  if (!(await write(address, element("value").value))) {
    throw new Refusal(`The device refused the write: ${address} is missing or read-only, needs an administrator, or cannot take this value.`);
  }
  const [value] = await read([register]);
  say("register-message", writtenText(address, register, element("value").value.trim(), value), "good");
  if (value !== UNREADABLE) watch(register, value);
}

/** What the register took, which a register that keeps its value within limits can differ from what was typed. */
function writtenText(address, register, typed, value) {
  if (value === UNREADABLE) return `Written to ${address}.`;
  const same = typed === value || (typed !== "" && Number(typed) === Number(value));
  if (address !== register || same) return `Written to ${address}, which holds ${value}.`;
  return `Written to ${address}, which took ${value} in place of ${typed}.`;
}

export async function refreshRegisters() {
  const addresses = watched;
  const wasStale = document.body.classList.contains("stale");
  let isStale = true;
  await attempt("page-message", async () => {
    (await read(addresses)).forEach((value, position) => showValue(addresses[position], value));
    isStale = false;
  });
  document.body.classList.toggle("stale", isStale);
  if (wasStale && !isStale) say("page-message");
}

export function setUpRegisters() {
  watched.forEach(addRow);
  onSubmit("register-form", "register-message", (event) => (event.submitter?.id === "write" ? writeTyped() : readTyped()));
  // Enter reads in the address field and writes in the value field.
  element("value").addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    element("write").click();
  });
}

// The operator's view: every app that shows values, each with its name, its live value and its unit. What an app
// shows comes from the app definitions, which the device writes from its register tables; the apps themselves from
// the app table, read anew each time, so that an app that is created appears under its name.

import { Refusal, UNREADABLE, ask, attempt, cookie, element, leaveWhenIdle, read, say, setUpLogOut } from "./device.js";
import { FacilityRegister, SystemRegister, inSlot, nth } from "./published.js";
import { parsedList } from "./lists.js";

const REFRESH_MS = 3000;
/** The layout changes seldom: it is read again on every so many refreshes. */
const LAYOUT_EVERY = 20;
const SPARE_TYPES = ["255", UNREADABLE];
/** More than any slot: the place of a card of the device's own apps is this plus its slot. */
const SLOTS_AT_MOST = 1000;
const NO_APPS = "No app of this device shows live values.";
const FACILITY_APP_TYPE = "108";
/** The device's alarm levels, 1 to 4. */
const LEVELS = ["", "General", "Warning", "Fault", "System Fault"];

/**
 * App type -> [{ reg, name, unit, unitReg, unitApp, unitBy, gaugeBy, shownWhile, scale, decimals, states, units,
 * gaugeUnits }]
 */
let definitions = new Map();
/** The types of the apps of the device itself, whose cards come after those of the apps that measure and control. */
let serving = new Set();
let refreshes = 0;

async function fetchXml(path) {
  let response;
  try {
    response = await fetch(path, { cache: "no-store" });
  } catch {
    throw new Refusal("The device does not answer. Check the connection.");
  }
  if (!response.ok) throw new Refusal(`The device could not give ${path} (HTTP ${response.status}).`);
  const document = new DOMParser().parseFromString(await response.text(), "application/xml");
  if (document.querySelector("parsererror")) throw new Refusal(`The device gave ${path} in a form that cannot be read.`);
  return document;
}

/** The words of each number that a value, or the register that selects its unit, can hold. */
function wordsOf(value, tag) {
  return new Map([...value.querySelectorAll(tag)].map((s) => [s.getAttribute("value"), s.getAttribute("text")]));
}

async function loadDefinitions() {
  const document = await fetchXml("../appDefs/OperatorLayoutAppDefs.xml");
  serving = new Set(
    [...document.querySelectorAll("AppDef[kind=device]")].map((definition) => definition.getAttribute("type")),
  );
  definitions = new Map(
    [...document.querySelectorAll("AppDef")].map((definition) => [
      definition.getAttribute("type"),
      [...definition.querySelectorAll("Value")].map((value) => ({
        reg: value.getAttribute("reg"),
        name: value.getAttribute("name"),
        unit: value.getAttribute("unit") ?? "",
        unitReg: value.getAttribute("unitReg"),
        unitApp: value.getAttribute("unitApp"),
        unitBy: value.getAttribute("unitBy"),
        gaugeBy: value.getAttribute("gaugeBy"),
        shownWhile: value.getAttribute("while"),
        scale: Number(value.getAttribute("scale") ?? 1),
        decimals: value.hasAttribute("decimals") ? Number(value.getAttribute("decimals")) : undefined,
        states: wordsOf(value, "State"),
        units: wordsOf(value, "Unit"),
        gaugeUnits: wordsOf(value, "GaugeUnit"),
      })),
    ]),
  );
}

/**
 * The apps of the table that show values, in slot order, with their names and the places of their cards (the apps of
 * the device itself last), and the facility app's slot (-1).
 */
async function readApps() {
  const [count] = await read([SystemRegister.slotCount]);
  const slots = Array.from({ length: Number(count) || 0 }, (_, slot) => slot);
  const types = await read(slots.map((slot) => nth(SystemRegister.appTypes, slot)));
  const shown = slots.filter((slot) => !SPARE_TYPES.includes(types[slot]) && definitions.get(types[slot])?.length);
  const names = await read(shown.map((slot) => nth(SystemRegister.appNames, slot)));
  const apps = shown.map((slot, position) => ({
    slot,
    name: names[position],
    values: definitions.get(types[slot]),
    place: (serving.has(types[slot]) ? SLOTS_AT_MOST : 0) + slot,
  }));
  return { apps, facility: types.indexOf(FACILITY_APP_TYPE) };
}

/**
 * The highest level of the active alarms of each app, by its name: of the facility's apps, or without a facility
 * app of every app of the device. A list that cannot be had marks nothing.
 */
async function alarmLevels(facility) {
  const [name] = facility < 0 ? ["this device"] : await read([inSlot(FacilityRegister.facilityName, facility)]);
  let text;
  try {
    text = await ask("GetCurrentActiveAlarms", { nodeName: name, extraAddresses: "", scopeName: "Facility" });
  } catch (error) {
    if (!(error instanceof Refusal)) throw error;
    return new Map();
  }
  const list = parsedList(text);
  const levels = new Map();
  for (const [app, , severity] of list?.rows ?? []) {
    levels.set(app, Math.max(levels.get(app) ?? 0, LEVELS.indexOf(severity)));
  }
  return levels;
}

function markAlarm(tile, level) {
  tile.classList.toggle("in-alarm", level > 0);
  let mark = tile.querySelector(".alarm-mark");
  if (level > 0 && !mark) {
    mark = Object.assign(document.createElement("p"), { className: "alarm-mark" });
    tile.querySelector("h2").after(mark);
  }
  if (level > 0) mark.innerHTML = `In alarm: ${LEVELS[level]}. <a href="alarms.html">See the alarms</a>`;
  else mark?.remove();
}

function tileOf(app) {
  let tile = element("app-tiles").querySelector(`[data-slot="${app.slot}"]`);
  if (!tile) {
    tile = document.createElement("section");
    tile.className = "card";
    tile.dataset.slot = app.slot;
    tile.dataset.place = app.place;
    tile.setAttribute("aria-labelledby", `app-${app.slot}`);
    tile.innerHTML =
      `<h2 id="app-${app.slot}"></h2><table><thead class="unseen"><tr><th>Value</th><th>Reading</th><th>Unit</th>` +
      `</tr></thead><tbody></tbody></table>`;
    const later = [...element("app-tiles").children].find((other) => Number(other.dataset.place) > app.place);
    element("app-tiles").insertBefore(tile, later ?? null);
  }
  const heading = tile.querySelector("h2");
  heading.textContent = `${app.name || `Slot ${app.slot}`} `;
  heading.insertAdjacentHTML("beforeend", `<small>Slot ${app.slot}</small>`);
  return tile;
}

function rowOf(tile, address, name) {
  let row = tile.querySelector(`tr[data-reg="${address}"]`);
  if (!row) {
    row = tile.querySelector("tbody").insertRow();
    row.dataset.reg = address;
    for (const kind of ["name", "value", "unit"]) row.insertCell().className = kind;
    row.cells[0].textContent = name;
  }
  return row;
}

const CANNOT_READ = "cannot be read";

/** The words of a state, where the app gives words for it; a float's too ("-1.000000"), never 0's for an empty text. */
function stateOf(text, states) {
  const trimmed = text.trim();
  return states?.get(trimmed) ?? (trimmed === "" ? undefined : states?.get(String(Number(trimmed))));
}

/**
 * A state in its words, an empty text too where the app words it; any other value as a number, in the unit shown,
 * with the decimals that the value asks for or else as many as its size calls for.
 */
function shownValue(text, { states, scale = 1, decimals } = {}) {
  if (text === UNREADABLE) return CANNOT_READ;
  const state = stateOf(text, states);
  if (state !== undefined) return state;
  if (text.trim() === "") return "—";
  const number = Number(text) * scale;
  if (!Number.isFinite(number) || !/^-?[0-9.]+$/.test(text.trim())) return text;
  const magnitude = Math.abs(number);
  const digits = decimals ?? (Number.isInteger(number) ? 0 : magnitude >= 100 ? 2 : magnitude >= 1 ? 3 : 6);
  return number.toLocaleString(undefined, { maximumFractionDigits: digits, useGrouping: false });
}

/**
 * The address of each value's unit label: in the app's own slot, or in the slot that a register of the app names
 * (a plunger lift's pressures are in its meter run's units). None where there is no such slot.
 */
async function labelAddresses(apps) {
  const naming = [
    ...new Set(apps.flatMap((app) => app.values.filter((v) => v.unitApp).map((v) => `${app.slot}.${v.unitApp}`))),
  ];
  const named = new Map((await read(naming)).map((slot, i) => [naming[i], /^[1-9][0-9]*$/.test(slot) ? slot : null]));
  return apps.map((app) =>
    app.values.map(({ unitReg, unitApp }) => {
      const slot = unitApp ? named.get(`${app.slot}.${unitApp}`) : app.slot;
      return unitReg && slot != null ? `${slot}.${unitReg}` : null;
    }),
  );
}

/**
 * The unit of a value: its own, the label that a register holds, or the one that a register's code selects, in its
 * gauge form while a register marks the value as a gauge pressure.
 */
function unitOf({ unit, unitReg, unitBy, units, gaugeUnits }, label, code, gauge) {
  const isGauge = gauge !== undefined && gauge !== UNREADABLE && gauge.trim() !== "" && Number(gauge) !== 0;
  if (unitBy) return (isGauge ? gaugeUnits : units).get(code?.trim()) ?? "";
  return unitReg ? (label === UNREADABLE ? "" : label ?? "") : unit;
}

/** The apps with the values that they show now: those of the first of a list only while the list is not empty. */
async function presentValues(apps) {
  const counts = [
    ...new Set(apps.flatMap((app) => app.values.filter((v) => v.shownWhile).map((v) => `${app.slot}.${v.shownWhile}`))),
  ];
  const answers = new Map((await read(counts)).map((answer, i) => [counts[i], answer]));
  const holdsAny = (count) => count !== UNREADABLE && count !== "" && Number(count) !== 0;
  return apps.map((app) => ({
    ...app,
    values: app.values.filter((v) => !v.shownWhile || holdsAny(answers.get(`${app.slot}.${v.shownWhile}`))),
  }));
}

async function showValues(listed, levels) {
  const apps = await presentValues(listed);
  const values = apps.flatMap((app) => app.values.map(({ reg }) => `${app.slot}.${reg}`));
  const labelsOfApps = await labelAddresses(apps);
  const codes = [
    ...new Set(
      apps.flatMap((app) =>
        app.values.flatMap((v) => [v.unitBy, v.gaugeBy].filter(Boolean).map((reg) => `${app.slot}.${reg}`)),
      ),
    ),
  ];
  const labels = [...new Set([...labelsOfApps.flat().filter(Boolean), ...codes])];
  const answers = await read([...values, ...labels]);
  const labelOf = new Map(labels.map((address, i) => [address, answers[values.length + i]]));
  let at = 0;
  for (const [position, app] of apps.entries()) {
    const tile = tileOf(app);
    markAlarm(tile, levels.get(app.name) ?? 0);
    for (const [i, shown] of app.values.entries()) {
      const row = rowOf(tile, `${app.slot}.${shown.reg}`, shown.name);
      const [value, label] = [answers[at++], labelOf.get(labelsOfApps[position][i])];
      row.classList.toggle("unreadable", value === UNREADABLE);
      row.cells[1].textContent = shownValue(value, shown);
      row.cells[1].dataset.raw = value;
      const code = shown.unitBy && labelOf.get(`${app.slot}.${shown.unitBy}`);
      const gauge = shown.gaugeBy ? labelOf.get(`${app.slot}.${shown.gaugeBy}`) : undefined;
      row.cells[2].textContent = stateOf(value, shown.states) === undefined ? unitOf(shown, label, code, gauge) : "";
    }
    const shown = new Set(app.values.map(({ reg }) => `${app.slot}.${reg}`));
    for (const row of [...tile.querySelectorAll("tr[data-reg]")]) if (!shown.has(row.dataset.reg)) row.remove();
  }
  const kept = new Set(apps.map((app) => String(app.slot)));
  for (const tile of [...element("app-tiles").children]) if (!kept.has(tile.dataset.slot)) tile.remove();
  if (apps.length === 0) say("page-message", NO_APPS);
  else if (element("page-message").textContent === NO_APPS) say("page-message");
}

async function showModules() {
  const layout = await fetchXml("../OperatorLayout.xml");
  const kinds = [...layout.querySelectorAll("IOInterfaceModules > qdio")];
  element("modules").hidden = kinds.length === 0;
  element("modules").querySelector("dl").replaceChildren(
    ...kinds.flatMap((kind) => {
      const [term, detail] = [document.createElement("dt"), document.createElement("dd")];
      term.textContent = kind.getAttribute("name");
      detail.textContent = `positions ${kind.getAttribute("mode").replaceAll(",", ", ")}`;
      return [term, detail];
    }),
  );
}

async function refresh() {
  // Until the definitions have come, there is nothing to show: they are asked for again on every refresh.
  if (definitions.size === 0) await loadDefinitions();
  if (refreshes++ % LAYOUT_EVERY === 0) await attempt("page-message", showModules);
  const { apps, facility } = await readApps();
  await showValues(apps, await alarmLevels(facility));
  document.body.classList.remove("stale");
  element("updated").textContent = `Updated at ${new Date().toLocaleTimeString()}`;
}

async function keepUp() {
  if (!(await leaveWhenIdle("page-message", Number(cookie("timeout")))) && !document.hidden) {
    try {
      await refresh();
      if (element("page-message").textContent.startsWith("The device")) say("page-message");
    } catch (error) {
      if (!(error instanceof Refusal)) throw error;
      document.body.classList.add("stale");
      say("page-message", error.message, "error");
    }
  }
  setTimeout(keepUp, REFRESH_MS);
}

setUpLogOut("page-message");

attempt("page-message", async () => {
  const [station, place] = await read([SystemRegister.stationId, SystemRegister.location]);
  if (station) element("station").textContent = station;
  element("location").textContent = place;
});
keepUp();

// Draws the variables of a trend file: one chart a variable, from the newest records that the device holds.

import { ask, attempt, cookie, element, endSession, leave, onSubmit, read, say, Refusal } from "./device.js";
import { SystemRegister, nth } from "./published.js";

const REFRESH_MS = 15000;
const TIMEOUT_SETTING = 3;
const SVG = "http://www.w3.org/2000/svg";
const WIDTH = 300;
const HEIGHT = 100;
const MARGIN = 6;

let shown = null; // { name, records }
let lastUse = Date.now();
let idleLimitMs = Infinity;

/** The device's clock knows no time zones, so its seconds are shown as they are. */
const timeText = (seconds) => new Date(seconds * 1000).toISOString().slice(0, 19).replace("T", " ");

function parsed(text, what) {
  const document = new DOMParser().parseFromString(text, "application/xml");
  if (document.querySelector("parsererror")) throw new Refusal(`The device sent ${what} that cannot be read.`);
  return document;
}

const numbers = (element) => element.textContent.split(",").filter((each) => each !== "").map(Number);

/** The definition: its description and its variables in order, with their units. */
async function definitionOf(name) {
  const text = await ask("GetTrendVariableNames", { fileName: name });
  if (!text.startsWith("<tf")) {
    throw new Refusal(`The device has no trend file named “${name}”, or cannot read its definition.`);
  }
  // The device leaves the outer element open.
  const definition = parsed(text + "</tf>", "a trend definition").documentElement;
  return {
    description: definition.getAttribute("desp"),
    capacity: Number(definition.getAttribute("maxrecs")),
    variables: await namedAsOperator(
      [...definition.children].map((each) => ({ name: each.textContent, unit: each.getAttribute("unit") })),
    ),
  };
}

/** A variable named by the address of its register, as a site file defines one: "10.7.19". */
const ADDRESS = /^([0-9]+)\.([0-9]+\.[0-9]+)$/;
let operatorValues = null; // the operator page's app definitions, once they have come

async function operatorDefinitions() {
  if (operatorValues) return operatorValues;
  const response = await fetch("../appDefs/OperatorLayoutAppDefs.xml").catch(() => null);
  if (!response?.ok) return null;
  const document = new DOMParser().parseFromString(await response.text(), "application/xml");
  if (document.querySelector("parsererror")) return null;
  return (operatorValues = document);
}

/** The addresses' answers, by address. */
async function readAll(addresses) {
  const unique = [...new Set(addresses)];
  const answers = await read(unique);
  return new Map(unique.map((address, i) => [address, answers[i]]));
}

/**
 * A variable that its definition names by its register's address, without a unit, is named as the operator page
 * names that register: its app's name and the value's, in the unit that the page shows now. Any other variable, and
 * one whose register the operator page does not show, keeps the name and unit of its definition.
 */
async function namedAsOperator(variables) {
  const addressed = variables.map((variable) => (variable.unit ? null : ADDRESS.exec(variable.name)));
  const definitions = addressed.some(Boolean) ? await operatorDefinitions() : null;
  if (!definitions) return variables;
  const slots = addressed.filter(Boolean).map(([, slot]) => Number(slot));
  const apps = await readAll(slots.flatMap((slot) => [nth(SystemRegister.appTypes, slot), nth(SystemRegister.appNames, slot)]));
  const values = addressed.map((match) => {
    if (!match) return null;
    const [slot, reg] = [Number(match[1]), match[2]];
    const type = apps.get(nth(SystemRegister.appTypes, slot));
    const value = [...definitions.querySelectorAll("AppDef")]
      .find((definition) => definition.getAttribute("type") === type)
      ?.querySelector(`Value[reg="${reg}"]`);
    return value ? { slot, value, app: apps.get(nth(SystemRegister.appNames, slot)) || `Slot ${slot}` } : null;
  });
  const attribute = (found, name) => found.value.getAttribute(name);
  // A value in another app's units names that app's slot in a register of its own.
  const others = await readAll(values.filter((found) => found && attribute(found, "unitApp")).map((found) => `${found.slot}.${attribute(found, "unitApp")}`));
  const labelOf = (found) => {
    const unitApp = attribute(found, "unitApp");
    const slot = unitApp ? others.get(`${found.slot}.${unitApp}`) : found.slot;
    return /^[0-9]+$/.test(slot ?? "") ? `${slot}.${attribute(found, "unitReg")}` : null;
  };
  const labels = await readAll(
    values.filter(Boolean).flatMap((found) => [
      ...(attribute(found, "unitReg") && labelOf(found) ? [labelOf(found)] : []),
      ...(attribute(found, "unitBy") ? [`${found.slot}.${attribute(found, "unitBy")}`] : []),
    ]),
  );
  const unitOf = (found) => {
    if (attribute(found, "unit")) return attribute(found, "unit");
    if (attribute(found, "unitReg")) return labels.get(labelOf(found)) ?? "";
    const code = labels.get(`${found.slot}.${attribute(found, "unitBy")}`)?.trim();
    return found.value.querySelector(`Unit[value="${code}"]`)?.getAttribute("text") ?? "";
  };
  return variables.map((variable, n) => {
    const found = values[n];
    if (!found) return variable;
    const unit = unitOf(found);
    return { ...variable, label: `${found.app}: ${attribute(found, "name")}`, unit: unit === "???" ? "" : unit };
  });
}

/** The trend files that the device lists, each a link that shows it. */
async function listTrends() {
  const text = await ask("ListTrendFiles");
  if (!text.startsWith("<tl")) throw new Refusal("The device cannot list its trend files. Type the name of one.");
  const files = [...parsed(text, "a list of trend files").documentElement.children].map((each) => ({
    name: each.getAttribute("name"),
    description: each.getAttribute("desp"),
    enabled: each.getAttribute("enabled") === "1",
  }));
  const items = files.map(({ name, description, enabled }) => {
    const link = Object.assign(document.createElement("a"), { href: `?${new URLSearchParams({ trend: name })}`, textContent: name });
    link.dataset.trend = name;
    const about = [description, enabled ? "" : "not enabled"].filter((each) => each !== "").join(", ");
    if (about) link.append(Object.assign(document.createElement("small"), { textContent: about }));
    const item = document.createElement("li");
    item.append(link);
    return item;
  });
  if (items.length === 0) {
    items.push(Object.assign(document.createElement("li"), { className: "none", textContent: "The device has no trend files yet." }));
  }
  element("trend-files").replaceChildren(...items);
  markChosen();
}

function markChosen() {
  for (const link of element("trend-files").querySelectorAll("a")) {
    if (link.dataset.trend === shown?.name) link.setAttribute("aria-current", "true");
    else link.removeAttribute("aria-current");
  }
}

/** The time column and one column a variable, oldest record first. */
async function recordsOf(name, variables, records) {
  const text = await ask("GetTrendData", { fileName: name, firstVariable: 1, numVariables: variables, numRecords: records });
  if (text === "") return null;
  const [times, ...columns] = parsed(text, "trend records").documentElement.children;
  return { times: numbers(times), columns: columns.map(numbers) };
}

function svgElement(name, attributes) {
  const made = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  return made;
}

const formatted = (value) => (Number.isInteger(value) ? String(value) : value.toFixed(3).replace(/\.?0+$/, ""));

function chart(variable, times, values) {
  const figure = document.createElement("figure");
  Object.assign(figure, { className: "chart" });
  figure.dataset.variable = variable.name;
  const caption = figure.appendChild(document.createElement("figcaption"));
  const unit = variable.unit ? ` ${variable.unit}` : "";
  const label = variable.label ?? variable.name;
  caption.append(Object.assign(document.createElement("span"), { className: "variable", textContent: label }));
  if (values.length === 0) {
    caption.append(Object.assign(document.createElement("span"), { className: "empty", textContent: "not logged" }));
    return figure;
  }
  const latest = values.at(-1);
  caption.append(Object.assign(document.createElement("span"), { className: "latest figure", textContent: formatted(latest) + unit }));
  const [low, high] = [Math.min(...values), Math.max(...values)];
  caption.append(Object.assign(document.createElement("span"), { className: "range", textContent: `${formatted(low)} to ${formatted(high)}${unit}` }));

  const [first, last] = [times[0], times.at(-1)];
  const x = (time) => MARGIN + (last > first ? ((time - first) / (last - first)) * (WIDTH - 2 * MARGIN) : (WIDTH - 2 * MARGIN) / 2);
  const y = (value) => HEIGHT - MARGIN - (high > low ? ((value - low) / (high - low)) * (HEIGHT - 2 * MARGIN) : (HEIGHT - 2 * MARGIN) / 2);
  const points = values.map((value, n) => `${x(times[n]).toFixed(1)},${y(value).toFixed(1)}`);
  const description = `${label}: ${values.length} values from ${formatted(low)} to ${formatted(high)}${unit}, the latest ${formatted(latest)}${unit}`;
  const svg = svgElement("svg", { viewBox: `0 0 ${WIDTH} ${HEIGHT}`, preserveAspectRatio: "none", role: "img", "aria-label": description });
  svg.append(svgElement("polyline", { points: points.join(" ") }));
  svg.append(svgElement("circle", { cx: x(last).toFixed(1), cy: y(latest).toFixed(1), r: 3 }));
  figure.append(svg);
  return figure;
}

async function show(name, records) {
  const definition = await definitionOf(name);
  const data = await recordsOf(name, definition.variables.length, records);
  element("trend").hidden = false;
  element("trend-title").textContent = definition.description ? `${name}: ${definition.description}` : name;
  const charts = data ? definition.variables.map((variable, n) => chart(variable, data.times, data.columns[n] ?? [])) : [];
  element("variables").replaceChildren(...charts);
  if (!data || data.times.length === 0) {
    element("trend-span").textContent = `“${name}” has no records yet. It keeps up to ${definition.capacity}.`;
  } else {
    const count = data.times.length;
    element("trend-span").textContent = `${count} ${count === 1 ? "record" : "records"}, ${timeText(data.times[0])} to ${timeText(data.times.at(-1))}`;
  }
  shown = { name, records };
  markChosen();
}

function chosen() {
  const name = element("trend-name").value.trim();
  if (/[\\/:*?"<>|]/.test(name) || name === "." || name === "..") {
    throw new Refusal("A trend is named by its file name alone, without a folder.");
  }
  return { name, records: Number(element("record-count").value) };
}

async function refresh() {
  if (shown && !document.hidden && Date.now() - lastUse < idleLimitMs) {
    await attempt("trend-message", () => show(shown.name, shown.records));
  }
  setTimeout(refresh, REFRESH_MS);
}

for (const event of ["pointerdown", "keydown"]) addEventListener(event, () => (lastUse = Date.now()));

async function showChosen() {
  const { name, records } = chosen();
  const query = new URLSearchParams({ trend: name });
  history.replaceState(null, "", `?${query}`);
  await show(name, records);
}

onSubmit("trend-form", "trend-message", showChosen);

element("trend-files").addEventListener("click", (event) => {
  const link = event.target.closest("a[data-trend]");
  if (!link || event.ctrlKey || event.metaKey || event.shiftKey) return;
  event.preventDefault();
  element("trend-name").value = link.dataset.trend;
  say("trend-message");
  attempt("trend-message", showChosen);
});

element("logout").addEventListener("click", () =>
  attempt("page-message", async () => {
    await endSession();
    await leave("logout.html");
  }),
);

attempt("page-message", async () => {
  element("user").textContent = cookie("uname");
  const [station, place] = await read([SystemRegister.stationId, SystemRegister.location]);
  if (station) element("station").textContent = `${station}: trends`;
  element("location").textContent = place;
  // Refreshing keeps the session alive, so it stops once nobody has used the page for the session's time-out.
  idleLimitMs = Number(await ask("GetConfiguration", { configParam: TIMEOUT_SETTING })) * 60000 || Infinity;
  await attempt("trend-message", listTrends);
  const name = new URLSearchParams(location.search).get("trend");
  if (name) {
    element("trend-name").value = name;
    await attempt("trend-message", () => {
      const { records } = chosen();
      return show(name, records);
    });
  }
  setTimeout(refresh, REFRESH_MS);
});

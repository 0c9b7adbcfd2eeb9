// A meter run's hourly, daily and event records as the device exports them: a table, and the same as a CSV file.

import { Refusal, UNREADABLE, ask, attempt, cookie, element, onSubmit, read, setUpLogOut } from "./device.js";
import { SystemRegister, nth } from "./published.js";
import { csvOf, fileNamed, fillTable, parsedList, showDevice } from "./lists.js";

const KINDS = {
  hourly: { page: "CollectLogTubeData", words: "hourly records" },
  daily: { page: "CollectDailyTubeData", words: "daily records" },
  events: { page: "CollectEventTubeData", words: "events" },
};
const SPARE_TYPES = ["255", "???"];

let shown = null; // { run, kind, list }

/** The units row of each column that has one, by the column's first word; records keep the units of the log. */
const UNIT_ROWS = { SP: 2, PF: 2, DP: 3, TF: 5, Volume: 17, Energy: 27, Mass: 12 };

/**
 * The column names as a user reads them: without the blanks that the device pads some with, and with the unit of the
 * run that the column is in ("SP Min (psia)").
 */
async function namedColumns(slot, columns) {
  const rowOf = (column) => (column.includes("Percent") ? null : UNIT_ROWS[column.trim().split(" ")[0]]);
  const rows = [...new Set(columns.map(rowOf).filter(Boolean))];
  const labels = new Map((await read(rows.map((row) => `${slot}.11.${row}`))).map((label, n) => [rows[n], label]));
  return columns.map((column) => {
    const label = column.includes("Percent") ? "%" : labels.get(rowOf(column));
    return label && label !== UNREADABLE ? `${column.trim()} (${label.trim()})` : column.trim();
  });
}

const range = (count) => Array.from({ length: count }, (_, n) => n);

/** The apps of the table whose records the device exports: those that answer with a list. */
async function meterRuns() {
  const [count] = await read([SystemRegister.slotCount]);
  const slots = range(/^[0-9]+$/.test(count) ? Number(count) : 0);
  const types = await read(slots.map((slot) => nth(SystemRegister.appTypes, slot)));
  const apps = slots.filter((slot) => slot > 0 && !SPARE_TYPES.includes(types[slot]));
  const names = await read(apps.map((slot) => nth(SystemRegister.appNames, slot)));
  const answers = await Promise.all(apps.map((slot) => ask(KINDS.daily.page, { slot, n: 1 })));
  return apps.flatMap((slot, n) => (parsedList(answers[n]) ? [{ slot, name: names[n] || `Slot ${slot}` }] : []));
}

function offerRuns(runs) {
  const options = runs.map(({ slot, name }) => {
    const option = Object.assign(document.createElement("option"), { value: slot, textContent: `${name} (slot ${slot})` });
    option.dataset.name = name;
    return option;
  });
  element("run").replaceChildren(...options);
  const asked = new URLSearchParams(location.search);
  if (runs.some(({ slot }) => String(slot) === asked.get("slot"))) element("run").value = asked.get("slot");
  if (KINDS[asked.get("kind")]) document.querySelector(`input[name=kind][value=${asked.get("kind")}]`).checked = true;
  if (/^[0-9]+$/.test(asked.get("days") ?? "")) element("days").value = asked.get("days");
  element("run").disabled = element("show").disabled = runs.length === 0;
}

async function show() {
  const picked = element("run").selectedOptions[0];
  const kind = document.querySelector("input[name=kind]:checked").value;
  const days = element("days").valueAsNumber;
  if (!picked) throw new Refusal("This device has no meter run.");
  if (!Number.isInteger(days) || days < 0) throw new Refusal("The number of contract days is a whole number, 0 for every record.");
  const run = { slot: picked.value, name: picked.dataset.name };
  history.replaceState(null, "", `?${new URLSearchParams({ slot: run.slot, kind, days })}`);
  const list = parsedList(await ask(KINDS[kind].page, { slot: run.slot, n: days }));
  if (!list) throw new Refusal(`The device gives no records of slot ${run.slot}: it holds no meter run now.`);
  if (kind !== "events") list.columns = await namedColumns(run.slot, list.columns);
  const span = days === 0 ? "every record" : `the last ${days} closed contract ${days === 1 ? "day" : "days"}`;
  element("shown-title").textContent = `${run.name}: ${KINDS[kind].words}`;
  element("shown-count").textContent = `${list.rows.length} ${list.rows.length === 1 ? "record" : "records"}, ${span}`;
  const none = days === 0 ? "yet" : `of ${span}`;
  fillTable(element("records"), list, `The run holds no ${KINDS[kind].words} ${none}.`);
  element("records").dataset.kind = kind;
  element("shown").hidden = false;
  shown = { run, kind, list };
  if (!list.whole) throw new Refusal("A record that the device sent holds a comma, so the list ends before it.");
}

function download() {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([csvOf(shown.list)], { type: "text/csv" }));
  link.download = `${fileNamed(`${shown.run.name} ${shown.kind}`)}.csv`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

setUpLogOut("page-message");
onSubmit("records-form", "records-message", show);
element("download").addEventListener("click", download);

attempt("page-message", async () => {
  element("user").textContent = cookie("uname");
  await showDevice("records");
  const runs = await meterRuns();
  offerRuns(runs);
  if (runs.length === 0) throw new Refusal("This device has no meter run, so it keeps no hourly, daily or event records.");
  if (new URLSearchParams(location.search).has("slot")) await attempt("records-message", show);
});

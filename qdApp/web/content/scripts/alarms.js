// The alarms and events of one node of the facility model: its active and unacknowledged alarms, its alarm log and
// the system events of its apps, each as the device words them, read anew every few seconds.

import { Refusal, ask, attempt, cookie, element, leaveWhenIdle, read, say, setUpLogOut } from "./device.js";
import { FacilityRegister, SystemRegister, inSlot, nth } from "./published.js";
import { fillTable, parsedList, showDevice } from "./lists.js";

const REFRESH_MS = 5000;
const FACILITY_APP_TYPE = "108";
/** The device's alarm levels, 0 for none. */
const LEVELS = ["No alarm is active", "General", "Warning", "Fault", "System Fault"];
const EMPTY = {
  active: "No alarm is active.",
  unacknowledged: "Every alarm has been acknowledged.",
  "alarm-log": "The alarm log holds no alarm of this node.",
  events: "No event of this node is logged.",
};
const SCOPES = { Facility: "facility", SubFacility: "sub-facility", Station: "station" };
const WITHOUT_FACILITY =
  "This device has no facility app, so the lists hold the alarms and events of all its apps. A facility app lists them by its sites and stations.";

let chosen = null; // { scope, name }
let withoutFacility = false;

const range = (count) => Array.from({ length: count }, (_, n) => n);
const countOf = (text) => (/^[0-9]+$/.test(text) ? Number(text) : 0);

/** The slot of the facility app; -1 without one. */
async function facilitySlot() {
  const [count] = await read([SystemRegister.slotCount]);
  const types = await read(range(countOf(count)).map((slot) => nth(SystemRegister.appTypes, slot)));
  return types.indexOf(FACILITY_APP_TYPE);
}

/** The facility's name and the names and parents of its sub-facilities and stations. */
async function nodesOf(slot) {
  const at = (register) => inSlot(register, slot);
  const [facility, subCount, stationCount] = await read(
    [FacilityRegister.facilityName, FacilityRegister.subFacilityCount, FacilityRegister.stationCount].map(at),
  );
  const listed = async (count, names, parents) => {
    const fields = await read(range(countOf(count)).flatMap((n) => [nth(at(names), n), nth(at(parents), n)]));
    return range(fields.length / 2).map((n) => ({ name: fields[2 * n], parent: fields[2 * n + 1] }));
  };
  return {
    facility,
    subFacilities: await listed(subCount, FacilityRegister.subFacilityNames, FacilityRegister.subFacilityParents),
    stations: await listed(stationCount, FacilityRegister.stationNames, FacilityRegister.stationParents),
  };
}

function option(scope, name, label) {
  const made = Object.assign(document.createElement("option"), { value: `${scope}:${name}`, textContent: label });
  made.dataset.scope = scope;
  made.dataset.node = name;
  return made;
}

function group(label, options) {
  const made = Object.assign(document.createElement("optgroup"), { label });
  made.append(...options);
  return made;
}

function offerNodes({ facility, subFacilities, stations }) {
  const within = (node) => (node.parent && node.parent !== facility ? `${node.name} (in ${node.parent})` : node.name);
  const groups = [group("Facility", [option("Facility", facility, facility)])];
  if (subFacilities.length) {
    groups.push(group("Sub-facilities", subFacilities.map((node) => option("SubFacility", node.name, within(node)))));
  }
  if (stations.length) groups.push(group("Stations", stations.map((node) => option("Station", node.name, within(node)))));
  element("node").replaceChildren(...groups);
  const asked = new URLSearchParams(location.search);
  const wanted = `${asked.get("scope")}:${asked.get("node")}`;
  element("node").value = [...element("node").options].some((each) => each.value === wanted) ? wanted : `Facility:${facility}`;
  element("node").disabled = false;
}

function choose() {
  const picked = element("node").selectedOptions[0];
  chosen = { scope: picked.dataset.scope, name: picked.dataset.node };
  history.replaceState(null, "", `?${new URLSearchParams({ scope: chosen.scope, node: chosen.name })}`);
}

async function showSeverity(node) {
  const text = await ask("GetCurrentHighestSeverity", { nodeName: node.name, extraAddresses: "", scopeName: node.scope });
  if (node !== chosen) return;
  const level = Number(text);
  if (!/^[0-4]$/.test(text)) throw new Refusal(`The device could not tell the highest alarm of the ${SCOPES[node.scope]}.`);
  const shown = element("severity");
  shown.dataset.level = level;
  shown.textContent = level === 0 ? `${LEVELS[0]} in ${node.name}.` : `Highest active alarm in ${node.name}: ${LEVELS[level]}`;
}

async function showView(node, table) {
  const values = { nodeName: node.name, scopeName: node.scope };
  if (table.dataset.view !== "GetEvents") values.extraAddresses = "";
  const list = parsedList(await ask(table.dataset.view, values));
  if (node !== chosen) return;
  if (!list) throw new Refusal(`The device refused the list of the ${SCOPES[node.scope]} “${node.name}”.`);
  fillTable(table, list, EMPTY[table.id]);
  if (!list.whole) throw new Refusal("A record that the device sent holds a comma, so the list ends before it.");
}

/** Shows the lists of the node chosen; one that is left while it is read shows nothing more. */
async function refresh() {
  const [node, problems] = [chosen, []];
  const tables = [...document.querySelectorAll("table[data-view]")];
  for (const task of [showSeverity, ...tables.map((table) => (of) => showView(of, table))]) {
    try {
      await task(node);
    } catch (error) {
      if (!(error instanceof Refusal)) throw error;
      problems.push(error.message);
    }
  }
  if (node !== chosen) return;
  document.body.classList.toggle("stale", problems.length > 0);
  const note = withoutFacility ? WITHOUT_FACILITY : "";
  say("page-message", problems.length ? [...new Set(problems)].join("\n") : note, problems.length ? "error" : "");
  if (problems.length === 0) element("updated").textContent = `Updated at ${new Date().toLocaleTimeString()}`;
}

async function keepUp() {
  if (!(await leaveWhenIdle("page-message", Number(cookie("timeout")))) && !document.hidden) await refresh();
  setTimeout(keepUp, REFRESH_MS);
}

setUpLogOut("page-message");

attempt("page-message", async () => {
  element("user").textContent = cookie("uname");
  await showDevice("alarms and events");
  const slot = await facilitySlot();
  if (slot < 0) {
    // Without a facility model the device is the one node, and every app of it is in it.
    const [station] = await read([SystemRegister.stationId]);
    const name = station || "this device";
    withoutFacility = true;
    element("node").replaceChildren(option("Facility", name, `${name}, every app`));
    say("page-message", WITHOUT_FACILITY);
  } else {
    offerNodes(await nodesOf(slot));
  }
  choose();
  element("node").addEventListener("change", () => {
    choose();
    attempt("page-message", refresh);
  });
  element("node-form").addEventListener("submit", (event) => event.preventDefault());
  keepUp();
});

// The device's record lists: the number of columns, their names, then every record's fields, all joined by commas.
// Shared by the alarm and the record pages, which show them as tables and hand them out as CSV files.

import { element, read } from "./device.js";
import { SystemRegister } from "./published.js";

/** { columns, rows, whole }, whole false when a field held a comma; null for a text that is no list. */
export function parsedList(text) {
  const fields = text.split(",");
  const count = Number(fields[0]);
  if (!/^[1-9][0-9]*$/.test(fields[0]) || fields.length < 1 + count) return null;
  const [columns, body] = [fields.slice(1, 1 + count), fields.slice(1 + count)];
  const rows = [];
  for (let at = 0; at + count <= body.length; at += count) rows.push(body.slice(at, at + count));
  return { columns, rows, whole: body.length % count === 0 };
}

/** Fills a table: a head of the list's columns, a row a record, each cell labelled for the narrow layout. */
export function fillTable(table, list, emptyText) {
  const head = document.createElement("tr");
  for (const name of list.columns) head.append(Object.assign(document.createElement("th"), { scope: "col", textContent: name }));
  table.tHead.replaceChildren(head);
  const rows = list.rows.map((fields) => {
    const row = document.createElement("tr");
    fields.forEach((text, n) => {
      const cell = row.insertCell();
      cell.textContent = text;
      cell.dataset.label = list.columns[n];
    });
    return row;
  });
  if (rows.length === 0) {
    const row = document.createElement("tr");
    Object.assign(row.insertCell(), { colSpan: list.columns.length, className: "none", textContent: emptyText });
    rows.push(row);
  }
  table.tBodies[0].replaceChildren(...rows);
}

/** The list as a CSV file: the column names, then a line a record. */
export function csvOf(list) {
  const cell = (text) => (/[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);
  return [list.columns, ...list.rows].map((fields) => fields.map(cell).join(",")).join("\r\n") + "\r\n";
}

/** A name that every file system takes. */
export const fileNamed = (text) => text.replace(/[\\/:*?"<>|\x00-\x1f]/g, "_").trim() || "records";

/** The station and location of the device in the header. */
export async function showDevice(page) {
  const [station, place] = await read([SystemRegister.stationId, SystemRegister.location]);
  if (station) element("station").textContent = `${station}: ${page}`;
  element("location").textContent = place;
}

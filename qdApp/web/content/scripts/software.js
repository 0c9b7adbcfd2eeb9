// The installed versions, and the upload of a software package.

import { NO_ANSWER, Refusal, accepted, ask, attempt, element, onSubmit, read, say, write } from "./device.js";
import { SystemRegister, WebRegister, inSlot } from "./published.js";

const READY = "699";
const SUCCESS = "200";
const ABORT_WANTED = 101;
const UNPACKING_RUNS = "101";
const SPACE_FACTOR = 3;
const POLL_MS = 500;

/** The upload under way; it stays after a success, while the device restarts. */
let transfer = null;

export const isUploading = () => transfer !== null;

const fieldset = () => element("upload-form").firstElementChild;

/** "#@code#@status item~address=text" */
function parseAnswer(answer) {
  const [, code, text] = /^#@(\d+)#@[^~]*~[^=]*=(.*)/s.exec(answer) ?? [];
  return { code, text: text?.trim() ?? "The device could not store the package." };
}

async function showVersions() {
  const [program, web, result, time] = await read([
    SystemRegister.partNumber,
    SystemRegister.webVersionInstalled,
    SystemRegister.deployMessage,
    SystemRegister.deployTime,
  ]);
  element("program-version").textContent = program;
  element("web-version").textContent = web;
  element("last-upgrade").textContent = result ? `${result} (${time})` : "none recorded";
}

function showStep(text, percent) {
  element("transfer-step").textContent = text;
  if (percent === undefined) element("progress").removeAttribute("value");
  else element("progress").value = percent;
}

async function followProgress(slot, current) {
  await new Promise((resume) => setTimeout(resume, POLL_MS));
  if (current.isOver) return;
  const [percent, unpacking] = await read([inSlot(WebRegister.percentReceived, slot), inSlot(WebRegister.unpackingSignal, slot)]).catch(() => []);
  if (unpacking === UNPACKING_RUNS) showStep("Unpacking");
  else if (percent) showStep(`Uploading, ${Math.round(percent)} %`, Number(percent));
  followProgress(slot, current);
}

/** Resolves to the page's answer. */
function send(file, current) {
  const body = new FormData();
  body.append("package", file);
  const { request } = current;
  return new Promise((resolve, reject) => {
    request.upload.onload = () => (current.isSent = true);
    request.onload = () => resolve([request.status, request.responseText]);
    request.onabort = () => resolve([200, ""]);
    request.onerror = () => reject(new Refusal(NO_ANSWER));
    request.open("POST", "../lsp/Handlepost.lsp");
    request.send(body);
  }).then(([status, text]) => accepted(status, text));
}

async function abort(slot) {
  const current = transfer;
  current.isAborted = true;
  await write(inSlot(WebRegister.abortSignal, slot), ABORT_WANTED);
  // A browser would send the whole file before it looked at the answer.
  if (!current.isSent) current.request.abort();
}

function showRestart() {
  say("upload-message", "The package is accepted. The device restarts to install it; log in again in a minute to see the result.", "good");
  element("return").hidden = false;
  element("return").focus();
}

async function upload(slot) {
  const readiness = await ask("CheckDeployFolder");
  if (readiness.trim() !== READY) throw new Refusal(parseAnswer(readiness).text);
  // The device checks this too, but a browser would hear of it only after sending the whole file.
  const [file] = element("package").files;
  const [freeBytes] = await read([SystemRegister.freeFlash]);
  if (file.size * SPACE_FACTOR > Number(freeBytes)) throw new Refusal("The device has not enough free space for this package.");

  const current = (transfer = { request: new XMLHttpRequest() });
  let result = {};
  fieldset().disabled = true;
  element("transfer").hidden = false;
  element("abort").focus();
  showStep("Uploading", 0);
  followProgress(slot, current);
  try {
    result = parseAnswer(await send(file, current));
  } finally {
    current.isOver = element("transfer").hidden = true;
    element("upload-form").reset(); // a browser will not send a file that has changed since it was chosen
    if (result.code !== SUCCESS) [transfer, fieldset().disabled] = [null, false];
  }
  if (result.code === SUCCESS) return showRestart();
  await showVersions();
  if (!current.isAborted) throw new Refusal(result.text);
  say("upload-message", "The upload was aborted. Nothing was installed.");
}

export async function setUpSoftware(slot, isAdmin) {
  await showVersions();
  fieldset().disabled = !isAdmin;
  if (!isAdmin) say("upload-message", "Only an administrator may install software.");
  onSubmit("upload-form", "upload-message", () => upload(slot));
  element("abort").addEventListener("click", () => attempt("upload-message", () => abort(slot)));
}

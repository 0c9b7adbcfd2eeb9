// Talks to the device's server pages. Whatever goes wrong is thrown as a Refusal, in words for the user.

export class Refusal extends Error {}

export const UNREADABLE = "???";
export const NO_ANSWER = "The device does not answer. Check the connection.";
const PATIENCE_MS = 15000;

export const element = (id) => document.getElementById(id);

export function cookie(name) {
  const item = document.cookie.split("; ").find((each) => each.startsWith(name + "="));
  return item ? decodeURIComponent(item.slice(name.length + 1)) : "";
}

export function say(id, text = "", kind = "") {
  Object.assign(element(id), { textContent: text, className: "message " + kind });
}

/** Runs an action and shows its refusal, if there is one, in the message with that id. */
export async function attempt(messageId, action) {
  try {
    await action();
  } catch (error) {
    if (!(error instanceof Refusal)) throw error;
    say(messageId, error.message, "error");
  }
}

export function onSubmit(formId, messageId, action) {
  element(formId).addEventListener("submit", (event) => {
    event.preventDefault();
    say(messageId);
    attempt(messageId, () => action(event));
  });
}

/** Goes to another page. The promise never settles, so that the caller stops there. */
export function leave(page) {
  location.replace(page);
  return new Promise(() => {});
}

/** A page's answer, unless it says that the session is gone. */
export function accepted(status, text) {
  if (status === 500) return leave("internalservererror.html");
  if (status !== 200) throw new Refusal(`The device refused the request (HTTP ${status}).`);
  if (/^(errorCode=60[12]|sessionId or uname NIL) ?$/.test(text)) return leave("usersessioninvalid.html");
  return text;
}

export async function ask(page, values = {}) {
  let status, text;
  try {
    const options = { method: "POST", body: new URLSearchParams(values), signal: AbortSignal.timeout?.(PATIENCE_MS) };
    const response = await fetch(`../lsp/${page}.lsp`, options);
    [status, text] = [response.status, await response.text()];
  } catch {
    throw new Refusal(NO_ANSWER);
  }
  return accepted(status, text);
}

export async function read(addresses) {
  if (addresses.length === 0) return [];
  const text = await ask("GetValuesFromRegister", { register: addresses.join("~") });
  const values = addresses.length === 1 ? [text] : text.split("~");
  if (values.length === addresses.length) return values.map((value) => value.trim());
  // The answer was too long for the device, or a text in it holds the separator.
  const half = addresses.length >> 1;
  return [...(await read(addresses.slice(0, half))), ...(await read(addresses.slice(half)))];
}

/** True when the register took the value. */
export async function write(address, value) {
  if (/[~=]/.test(value)) throw new Refusal("A value cannot hold “~” or “=”.");
  return (await ask("SetValuesInRegister", { register: `${address}=${value}` })) === "true";
}

export async function endSession() {
  await ask("LogOut", { userName: cookie("uname"), sessionId: cookie("sessionId") || -1 });
}

// Reading live values keeps the session alive on the device, so a page itself has to notice that nobody is there.
let lastUse = Date.now();

/** Notes every use of the page, and lets the button "logout" end the session. */
export function setUpLogOut(messageId) {
  for (const event of ["pointerdown", "keydown"]) addEventListener(event, noteUse);
  element("logout").addEventListener("click", () =>
    attempt(messageId, async () => {
      await endSession();
      await leave("logout.html");
    }),
  );
}

export function noteUse() {
  lastUse = Date.now();
}

/** Ends the session and leaves the page once nobody has used it for so many minutes; false while somebody does. */
export async function leaveWhenIdle(messageId, minutes) {
  if (!(minutes > 0) || Date.now() - lastUse <= minutes * 60000) return false;
  await attempt(messageId, endSession);
  return leave("sessionexpiry.html");
}

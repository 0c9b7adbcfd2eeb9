import { Refusal, ask, element, leave, onSubmit } from "./device.js";

const INCORRECT = "Response=fail,Error=1";
const NO_FREE_SESSION = "Response=fail,Error=3";
const REFUSALS = {
  [INCORRECT]: "*Incorrect Username or Password",
  [NO_FREE_SESSION]: "*Maximum Session limit is reached",
};
const TIMEOUT_SETTING = 3;

/** When a session frees up: at a logout, or once one has been left alone for the time-out. */
async function whenASessionFreesUp() {
  const minutes = await ask("GetConfiguration", { configParam: TIMEOUT_SETTING }).catch(() => "");
  const after = /^\d+$/.test(minutes) ? `${minutes} minute${minutes === "1" ? "" : "s"}` : "its time-out";
  return `A session frees up when its user logs out, or after ${after} without use. Try again then.`;
}

onSubmit("login", "login-message", async () => {
  const form = element("login");
  const answer = await ask("Authenticate", new FormData(form));
  if (answer.startsWith("Response=success")) return leave("../pages/admin.html");
  form.elements.password.select();
  const refusal = REFUSALS[answer] ?? "The device did not accept the login.";
  throw new Refusal(answer === NO_FREE_SESSION ? `${refusal}\n${await whenASessionFreesUp()}` : refusal);
});

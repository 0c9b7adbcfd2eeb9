import { Refusal, ask, element, leave, onSubmit } from "./device.js";

const REFUSALS = {
  "Response=fail,Error=1": "*Incorrect Username or Password",
  "Response=fail,Error=3": "*Maximum Session limit is reached",
};

onSubmit("login", "login-message", async () => {
  const form = element("login");
  const answer = await ask("Authenticate", new FormData(form));
  if (answer.startsWith("Response=success")) return leave("../pages/admin.html");
  form.elements.Password.select();
  throw new Refusal(REFUSALS[answer] ?? "The device did not accept the login.");
});

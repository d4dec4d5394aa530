// The life cycle of a certificate, through the module "AxQMClientX".

import { agent, element, onClick, site } from "./example.js";

// Every command carries the authority's addresses in its options.
const call = (command, parameters = {}, options = {}) =>
  agent.call("AxQMClientX", command, { ...parameters, options: { ...site.issuance, ...options } });

async function enrol() {
  const enrolment = await (await fetch("enrol", { method: "POST" })).json();
  element("reference").value = enrolment.reference;
  element("code").value = enrolment.code;
  element("identity").value = enrolment.idn;
  return enrolment;
}

onClick(element("enrol"), enrol);
onClick(element("issue"), () =>
  call("certIssue", {}, {
    baseMedia: "HARD",
    refNum: element("reference").value,
    authCode: element("code").value,
    certPwd: element("password").value,
  }));
onClick(element("issueWithDialogs"), () => call("certIssue", {}, { useUI: true }));
onClick(element("renew"), () => call("certUpdate", site.payment, { useUI: true }));
onClick(element("makeSign"), () => call("makeSign", { data: element("text").value }));
for (const button of document.querySelectorAll("[data-command]")) {
  onClick(button, () => call(button.dataset.command));
}

await enrol();

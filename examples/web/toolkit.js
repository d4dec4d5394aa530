// Signing, verifying and envelopes, through the module "QMToolkit".

import { agent, element, onClick } from "./example.js";

const call = (command, parameters, options = {}) =>
  agent.call("QMToolkit", command, { ...parameters, options });

// With the subject and the password the agent asks nothing; without them it shows its dialog.
function choice() {
  const subjectDN = element("toolkitSubject").value;
  return subjectDN ? { subjectDN, password: element("password").value } : {};
}

let keyManagementCertificate = "";

onClick(element("toolkitSign"), async () => {
  const signed = await call("signData", { data: element("toolkitText").value }, choice());
  element("toolkitSigned").value = signed.signedData;
  element("toolkitSubject").value = signed.certInfo.subjectDN;
  keyManagementCertificate = signed.certInfo.kmCert ?? "";
  return signed;
});
onClick(element("toolkitVerify"), () =>
  call("verifySignedData", { data: element("toolkitSigned").value }, { certValidation: true }));
onClick(element("toolkitSeal"), async () => {
  if (!keyManagementCertificate) {
    throw new Error("Sign first: the envelope is for your own encryption certificate.");
  }
  const sealed = await call(
    "envelopData",
    { data: element("toolkitText").value, kmCert: keyManagementCertificate },
    { encrpytionAlgorithm: "SEED-CBC" },
  );
  element("toolkitSigned").value = sealed;
  return sealed;
});
onClick(element("toolkitOpen"), () =>
  call("decryptEnvelopedData", { envelopedData: element("toolkitSigned").value }, choice()));

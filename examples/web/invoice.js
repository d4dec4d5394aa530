// Electronic tax invoices, through the module "QMXMLToolkit".

import { agent, element, onClick } from "./example.js";

const call = (command, parameters) => agent.call("QMXMLToolkit", command, parameters);

function describeInvoice() {
  // Amounts travel as texts, so that none is rounded on the way.
  const charge = BigInt(element("invoiceAmount").value);
  const tax = charge / 10n;
  const today = new Date().toLocaleDateString("sv").replaceAll("-", "");
  return {
    taxInvoiceDocument: {
      IssueID: `${today}0000000000000001`,
      IssueDateTime: today,
      TypeCode: "0101",
      PurposeCode: "02",
    },
    invoicerParty: { ID: element("identity").value, Name: "예시공급자" },
    invoiceeParty: { ID: "1111111111", BusinessType: "01", Name: element("invoiceBuyer").value },
    specifiedMonetarySummation: {
      ChargeTotal: `${charge}`,
      TaxTotal: `${tax}`,
      GrandTotal: `${charge + tax}`,
    },
    tradeLineItem: [{ Sequence: 1, Name: "자문료", InvoiceAmount: `${charge}`, TotalTax: `${tax}` }],
  };
}

let RValue = "";
const signedInvoice = () => ({ signedTaxInvoice: element("signedInvoice").value });

onClick(element("signInvoice"), async () => {
  const signed = await call("sign", { taxInvoice: { data: describeInvoice() } });
  element("signedInvoice").value = signed.signedTaxInvoice;
  RValue = signed.RValue;
  return signed;
});
onClick(element("showInvoice"), () => call("generateTaxInvoiceXML", { param: describeInvoice() }));
onClick(element("verifyInvoice"), () => call("verify", signedInvoice()));
onClick(element("checkRValue"), () => call("checkRValue", { RValue, ...signedInvoice() }));

// What the parts of the example page share: the connection, and showing each command's answer.

export const element = (id) => document.getElementById(id);

/** What a real site would have built in: its channel key and its authority's addresses. */
export const site = await (await fetch("site.json")).json();

// What the user can do about each reason why the agent could not be reached.
const remedies = {
  "permission-denied": "Allow this site to reach apps on this device, in the browser's site settings.",
  "permission-pending": "Answer the browser's question next to the address bar, and allow it.",
  untrusted: "Install the agent's root with jxQMCertUtil, and restart the browser.",
  "no-agent": "Start the agent (jxQM), or install it.",
};

function showTrouble(error, waiting) {
  const status = element("status");
  status.className = waiting ? "waiting" : "failed";
  status.replaceChildren(error.message);
  const remedy = remedies[error.reason];
  if (remedy) {
    const next = waiting ? "The page goes on by itself." : "Then reload this page.";
    status.append(document.createElement("br"), `${remedy} ${next}`);
  }
}

export const agent = await JxQM.connect({
  ...site,
  onWaiting: (error) => showTrouble(error, true),
}).catch((error) => {
  showTrouble(error, false);
  throw error;
});

element("status").className = "succeeded";
element("status").textContent = `Secure channel open to the agent at ${agent.origin}`;
element("cards").inert = false;

function showAnswer(title, outcome, text) {
  const entry = document.createElement("li");
  entry.className = outcome;
  entry.appendChild(document.createElement("strong")).textContent = `${title}: ${outcome}`;
  entry.appendChild(document.createElement("pre")).textContent = text;
  element("answers").prepend(entry);
}

/** Runs `action` on each click and shows what it returns or throws. */
export function onClick(button, action) {
  button.addEventListener("click", async () => {
    button.disabled = true;
    try {
      const value = await action();
      showAnswer(button.textContent, "succeeded", value ? JSON.stringify(value, null, 2) : "");
    } catch (error) {
      const text = error.code === -1 ? "Cancelled." : error.message;
      showAnswer(button.textContent, "failed", error.code ? `${error.code} ${text}` : text);
    } finally {
      button.disabled = false;
    }
  });
}

// Firefox for the Python tests: starts it through puppeteer-core over WebDriver BiDi, then runs
// one JSON request a line from standard input and writes one JSON answer a line.
//
//   node bridge.cjs <folder with node_modules> <launch options as JSON>
//   {"op": "goto", "url": "…"}           {"op": "evaluate", "body": "return …", "args": []}
//   {"op": "click", "xpath": "…"}         {"op": "screenshot", "path": "…"}
//   {"op": "setPermission", "origin": "…", "name": "…", "state": "granted"}
"use strict";

const path = require("node:path");
const readline = require("node:readline");
const { createRequire } = require("node:module");

const [modules, launchText] = process.argv.slice(2);
const puppeteer = createRequire(path.join(modules, "package.json"))("puppeteer-core");

async function main() {
  const browser = await puppeteer.launch({ browser: "firefox", ...JSON.parse(launchText) });
  const [page] = await browser.pages();
  page.setDefaultTimeout(120 * 1000);
  const operations = {
    goto: ({ url }) => page.goto(url).then(() => null),
    // As WebDriver runs a script: a function body that sees `arguments`.
    evaluate: ({ body, args }) =>
      page.evaluate((text, values) => new Function(text)(...values), body, args ?? []),
    click: async ({ xpath }) => {
      const [element] = await page.$$(`xpath/${xpath}`);
      if (!element) throw new Error(`nothing at ${xpath}`);
      await element.click();
      return null;
    },
    screenshot: ({ path: file }) => page.screenshot({ path: file }).then(() => null),
    setPermission: ({ origin, name, state }) =>
      browser.defaultBrowserContext()
        .setPermission(origin, { permission: { name }, state })
        .then(() => null),
  };
  const answer = (value) => process.stdout.write(`${JSON.stringify(value)}\n`);
  answer({ ready: await browser.version() });
  for await (const line of readline.createInterface({ input: process.stdin })) {
    const request = JSON.parse(line);
    try {
      answer({ value: (await operations[request.op](request)) ?? null });
    } catch (error) {
      answer({ error: String(error?.stack ?? error) });
    }
  }
  await browser.close();
}

main().catch((error) => {
  process.stderr.write(`${error?.stack ?? error}\n`);
  process.exit(1);
});

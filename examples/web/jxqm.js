// The page's side of the local agent: finds its port, opens the secure channel and runs commands.
// No dependencies. It needs WebCrypto, so the page must be a secure context (HTTPS or localhost).
//
//   const agent = await JxQM.connect({ publicKey: AGENT_PUBLIC_KEY_PEM });
//   const digest = await agent.call("QMToolkit", "hashData", { data: "abc" });
"use strict";

globalThis.JxQM = (() => {
  const PORTS = Array.from({ length: 10 }, (_, i) => 17107 + 10 * i);
  const PROBE_TIMEOUT_MS = 20 * 1000;
  const PERMISSION_WAIT_MS = 10 * 60 * 1000; // How long the user may take to answer the browser.
  // A request that the browser held is let go at once when the user allows it, or never.
  const HELD_REQUEST_GRACE_MS = 1000;
  // A probe held this long while the permission is still to be given waits for the user's answer.
  const ASKING_NOTICE_MS = 2000;
  // The browsers' names for their permission to reach apps on this device, newest first.
  const PERMISSION_NAMES = ["loopback-network", "local-network-access"];
  const POLL_PERIOD_MS = 100;
  const RESULT_LIFETIME_MS = 1500 * 1000; // After this the agent has dropped the module instance.
  const Code = { SUCCESS: 0, QUEUED: 2, CHANNEL: 7 };
  // "Data decryption error". Escaped, because a page in EUC-KR would misread this file.
  const UNKNOWN_CHANNEL_MESSAGE = "\ub370\uc774\ud130 \ubcf5\ud638\ud654 \uc624\ub958";
  const Label = {
    pageKey: "jxQM-SC-PAGE-KEY",
    agentKey: "jxQM-SC-HOST-KEY",
    pageIv: "jxQM-SC-PAGE-IV",
    agentIv: "jxQM-SC-HOST-IV",
    mac: "jxQM-SC-VERIFY",
  };

  /** A refusal. `source` is "agent" or "component", and says whose `code` it is. */
  class AgentError extends Error {
    constructor(source, { code, errorMessage }) {
      super(errorMessage || `${source} error ${code}`);
      Object.assign(this, { name: "AgentError", source, code });
    }
  }

  const CONNECT_FAILURES = {
    "permission-denied": "The browser does not let this page reach apps on this device.",
    "permission-pending":
      "The browser is still asking whether this page may reach apps on this device.",
    untrusted: "An agent is running, but the browser does not trust its certificate.",
    "no-agent": "No agent could be reached.",
  };

  /** Why no channel could be opened. `reason` is one of the keys of `ConnectError.reasons`. */
  class ConnectError extends Error {
    static reasons = CONNECT_FAILURES;

    constructor(reason, cause) {
      super(CONNECT_FAILURES[reason], { cause });
      Object.assign(this, { name: "ConnectError", reason });
    }
  }

  const utf8 = (text) => new TextEncoder().encode(text);
  const concat = (...parts) => Uint8Array.from(parts.flatMap((part) => [...part]));
  const random = (size) => crypto.getRandomValues(new Uint8Array(size));
  const toHex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  const toBigInt = (bytes) => BigInt(`0x${toHex(bytes)}`);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const sha256 = async (...parts) =>
    new Uint8Array(await crypto.subtle.digest("SHA-256", concat(...parts)));

  function toBase64(bytes) {
    const CHUNK = 0x8000; // Stays below the limit on a call's arguments.
    let text = "";
    for (let i = 0; i < bytes.length; i += CHUNK) {
      text += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
    }
    return btoa(text);
  }

  function fromBase64(text) {
    const binary = atob(text.replaceAll("-", "+").replaceAll("_", "/"));
    return new Uint8Array(binary.length).map((_, i) => binary.charCodeAt(i));
  }

  function modPow(base, exponent, modulus) {
    let result = 1n;
    for (; exponent > 0n; exponent >>= 1n) {
      if (exponent & 1n) result = (result * base) % modulus;
      base = (base * base) % modulus;
    }
    return result;
  }

  // RSAES-PKCS1-v1_5 (RFC 8017, 7.2.1), which WebCrypto lacks; it only parses the key here.
  async function rsaEncrypt(publicKeyPem, message) {
    const der = fromBase64(publicKeyPem.replace(/-----.*?-----|\s/g, ""));
    const algorithm = { name: "RSA-OAEP", hash: "SHA-256" };
    const key = await crypto.subtle.importKey("spki", der, algorithm, true, ["encrypt"]);
    const { n, e } = await crypto.subtle.exportKey("jwk", key);
    const modulus = fromBase64(n);
    const padding = random(modulus.length - message.length - 3).map((byte) => {
      while (byte === 0) [byte] = random(1);
      return byte;
    });
    const block = toBigInt(concat([0, 2], padding, [0], message));
    const cipher = modPow(block, toBigInt(fromBase64(e)), toBigInt(modulus));
    const digits = cipher.toString(16).padStart(2 * modulus.length, "0");
    return Uint8Array.from(digits.match(/../g), (pair) => parseInt(pair, 16));
  }

  // AES-128-CBC for one direction of the channel.
  async function deriveCipher(master, keyLabel, ivLabel) {
    const derive = async (label) => (await sha256(utf8(label), master)).slice(0, 16);
    const raw = await derive(keyLabel);
    const key = await crypto.subtle.importKey("raw", raw, "AES-CBC", false, ["encrypt", "decrypt"]);
    const mode = { name: "AES-CBC", iv: await derive(ivLabel) };
    return {
      encrypt: async (bytes) =>
        toBase64(new Uint8Array(await crypto.subtle.encrypt(mode, key, bytes))),
      decrypt: async (text) =>
        new Uint8Array(await crypto.subtle.decrypt(mode, key, fromBase64(text))),
    };
  }

  // The agent is on this device: the hint lets a page from the internet ask to reach it.
  const LOOPBACK = { targetAddressSpace: "loopback" };

  async function post(url, request, signal) {
    const body = new URLSearchParams({ data: JSON.stringify(request) });
    return (await fetch(url, { ...LOOPBACK, method: "POST", body, signal })).json();
  }

  function dataOf(reply) {
    if (reply.code !== Code.SUCCESS) throw new AgentError("agent", reply);
    return reply.data;
  }

  // A component's failure arrives inside a successful reply.
  function valueOf(result) {
    if (typeof result?.code !== "number") return result;
    if (result.code !== Code.SUCCESS) throw new AgentError("component", result);
    return result.data;
  }

  class Agent {
    #publicKey;
    #sid = toHex(random(16));
    #lastRid = 0;
    #toAgent;
    #fromAgent;
    #turn = Promise.resolve();
    #waiting = new Map(); // Module name to a map from request id to its caller.

    constructor(origin, versions, publicKey) {
      this.origin = origin;
      this.versions = versions;
      this.#publicKey = publicKey;
    }

    /** Agrees on new keys. Throws unless the agent proves that it holds the private key. */
    async openChannel() {
      const pageNonce = random(32);
      const nonce = toBase64(await rsaEncrypt(this.#publicKey, pageNonce));
      const request = { sid: this.#sid, cmd: "init", data: { nonce } };
      const answer = dataOf(await post(`${this.origin}/sc`, request));
      const master = await sha256(pageNonce, fromBase64(answer.nonce));
      const fromAgent = await deriveCipher(master, Label.agentKey, Label.agentIv);
      if ((await fromAgent.encrypt(await sha256(utf8(Label.mac), pageNonce))) !== answer.mac) {
        throw new Error("The agent could not prove that it holds the channel key.");
      }
      this.#fromAgent = fromAgent;
      this.#toAgent = await deriveCipher(master, Label.pageKey, Label.pageIv);
    }

    /** Runs a command and resolves with its value, waiting for it when the agent queues it. */
    async call(module, cmd, parameters = {}) {
      const { result } = await this.#inTurn(async () => {
        const reply = await this.#send(module, cmd, parameters);
        // Wrapped, so that the turn ends without waiting for a queued command.
        if (reply.code === Code.QUEUED) return { result: this.#resultOf(module, reply.rid) };
        return { result: dataOf(reply) };
      });
      return valueOf(await result);
    }

    // One exchange at a time: keys never change under a request, and no result is fetched before
    // its caller is known.
    #inTurn(exchange) {
      const outcome = this.#turn.then(exchange);
      this.#turn = outcome.catch(() => {});
      return outcome;
    }

    // A restarted or crowded agent forgets channels. The command has not run then, so it is safe
    // to send again.
    async #send(module, cmd, parameters) {
      const reply = await this.#exchange(module, cmd, parameters);
      if (reply.code !== Code.CHANNEL || reply.errorMessage !== UNKNOWN_CHANNEL_MESSAGE) {
        return reply;
      }
      await this.openChannel();
      return this.#exchange(module, cmd, parameters);
    }

    async #exchange(module, cmd, parameters) {
      const data = await this.#toAgent.encrypt(utf8(JSON.stringify(parameters)));
      const request = { module, cmd, sid: this.#sid, rid: ++this.#lastRid, data };
      const reply = await post(`${this.origin}/`, request);
      if (reply.code !== Code.SUCCESS) return reply;
      const plain = await this.#fromAgent.decrypt(reply.data.data);
      return { ...reply, data: JSON.parse(new TextDecoder().decode(plain)) };
    }

    #resultOf(module, rid) {
      if (!this.#waiting.has(module)) {
        this.#waiting.set(module, new Map());
        this.#poll(module);
      }
      const deadline = Date.now() + RESULT_LIFETIME_MS;
      return new Promise((resolve, reject) => {
        this.#waiting.get(module).set(rid, { resolve, reject, deadline });
      });
    }

    async #poll(module) {
      const callers = this.#waiting.get(module);
      do {
        await sleep(POLL_PERIOD_MS);
        await this.#inTurn(() => this.#collect(module, callers));
      } while (callers.size > 0);
      this.#waiting.delete(module);
    }

    async #collect(module, callers) {
      try {
        for (const { rid, code, data } of dataOf(await this.#send(module, "getResult", {}))) {
          if (code === Code.SUCCESS) callers.get(rid)?.resolve(data);
          else callers.get(rid)?.reject(new AgentError("agent", data));
          callers.delete(rid);
        }
        if ([...callers.values()].every(({ deadline }) => deadline < Date.now()) && callers.size) {
          throw new Error("The agent no longer keeps the result.");
        }
      } catch (error) {
        callers.forEach(({ reject }) => reject(error));
        callers.clear();
      }
    }
  }

  /** The state of the permission to reach this device, or null where the browser has none. */
  async function devicePermission() {
    for (const name of PERMISSION_NAMES) {
      try {
        return await navigator.permissions.query({ name });
      } catch {
        // Not this browser's name.
      }
    }
    return null;
  }

  /** Resolves with the permission's state once it is no longer `state`, or at the deadline. */
  function changeOf(permission, state, deadline) {
    return new Promise((resolve) => {
      const finish = () => {
        clearTimeout(timer);
        permission.removeEventListener("change", changed);
        resolve(permission.state);
      };
      const changed = () => permission.state !== state && finish();
      const timer = setTimeout(finish, Math.max(0, deadline - Date.now()));
      permission.addEventListener("change", changed);
      changed();
    });
  }

  // An agent that the browser does not trust fails the TLS handshake like a port where nothing
  // listens. Over plain HTTP the agent still answers, with a refusal that no-cors cannot read.
  async function answersPlainly(port, timeout) {
    try {
      const signal = AbortSignal.timeout(timeout);
      await fetch(`http://127.0.0.1:${port}/`, { ...LOOPBACK, mode: "no-cors", signal });
      return true;
    } catch {
      return false;
    }
  }

  /**
   * How long one probe may take. The browser holds the request while it asks the user whether the
   * page may reach this device, and may withdraw its question when the request is given up, so the
   * time runs only while nobody is being asked.
   */
  class Patience {
    constructor({ probeTimeout, permissionWait, onWaiting }, permission) {
      Object.assign(this, { probeTimeout, onWaiting, permission, asked: false });
      this.deadline = Date.now() + permissionWait;
    }

    /** Runs `request` with a signal that ends it when its time is up. */
    async run(request) {
      const controller = new AbortController();
      let timer;
      let settled = false;
      const expire = () => {
        if (settled) return;
        if (this.permission?.state === "prompt" && Date.now() < this.deadline) {
          if (!this.asked) this.onWaiting?.(new ConnectError("permission-pending"));
          this.asked = true;
          changeOf(this.permission, "prompt", this.deadline).then(() => {
            timer = setTimeout(expire, Math.min(HELD_REQUEST_GRACE_MS, this.probeTimeout));
          });
        } else {
          controller.abort(new DOMException("The agent did not answer in time.", "TimeoutError"));
        }
      };
      timer = setTimeout(expire, this.probeTimeout);
      // The browser asks as soon as the request goes out: tell the user then, not when the
      // probe's time has run out.
      const notice = setTimeout(() => {
        if (settled || this.asked || this.permission?.state !== "prompt") return;
        this.asked = true;
        this.onWaiting?.(new ConnectError("permission-pending"));
      }, Math.min(ASKING_NOTICE_MS, this.probeTimeout));
      try {
        return await request(controller.signal);
      } finally {
        settled = true;
        clearTimeout(timer);
        clearTimeout(notice);
      }
    }
  }

  // Tries the ports in turn. A probe that runs out of time ends the round: the answer to the
  // browser's question holds for every port.
  async function reach(publicKey, ports, patience) {
    const found = { cause: undefined, timedOut: false, untrusted: false };
    for (const port of ports) {
      const origin = `https://127.0.0.1:${port}`;
      try {
        const query = { module: "jx", cmd: "jxGetVersion" };
        const reply = await patience.run((signal) => post(`${origin}/`, query, signal));
        const agent = new Agent(origin, dataOf(reply), publicKey);
        await agent.openChannel();
        return { ...found, agent };
      } catch (error) {
        // A refusal by an agent says more than a port where nothing listens.
        if (!found.cause || error instanceof AgentError) found.cause = error;
        if (error.name === "TimeoutError") return { ...found, timedOut: true };
        if (error instanceof TypeError && !found.untrusted) {
          found.untrusted = await answersPlainly(port, patience.probeTimeout);
        }
      }
    }
    return found;
  }

  /**
   * Connects to the agent on the first of `ports` where one answers and opens a channel.
   * `publicKey` is the channel's public key as PEM text. While the browser asks the user whether
   * the page may reach this device, it waits, and tries again once that is allowed. Rejects with a
   * `ConnectError` that says why.
   *
   * `onWaiting(error)` hears when it starts to wait for the user. Given it, the script also waits
   * while the permission is refused, for the user to allow it in the site's settings.
   */
  async function connect({
    publicKey,
    ports = PORTS,
    probeTimeout = PROBE_TIMEOUT_MS,
    permissionWait = PERMISSION_WAIT_MS,
    onWaiting,
  }) {
    const permission = await devicePermission();
    const patience = new Patience({ probeTimeout, permissionWait, onWaiting }, permission);
    let retried = false;
    for (;;) {
      const found = await reach(publicKey, ports, patience);
      if (found.agent) return found.agent;
      if (permission?.state === "denied") {
        const refused = new ConnectError("permission-denied", found.cause);
        if (!onWaiting) throw refused;
        onWaiting(refused);
        const state = await changeOf(permission, "denied", patience.deadline);
        if (state === "denied") throw refused;
        continue;
      }
      // Some browsers forget a request that they held once the user has allowed it.
      if (found.timedOut && patience.asked && permission.state === "granted" && !retried) {
        retried = true;
        continue;
      }
      if (found.timedOut && (!permission || permission.state === "prompt")) {
        throw new ConnectError("permission-pending", found.cause);
      }
      throw new ConnectError(found.untrusted ? "untrusted" : "no-agent", found.cause);
    }
  }

  return { connect, AgentError, ConnectError };
})();

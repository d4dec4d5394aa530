"""Runs the agent and talks to it as a page does. The client shares no code with the agent."""

import base64
import configparser
import hashlib
import http.client
import json
import os
import re
import secrets
import ssl
import subprocess
import time
from pathlib import Path
from urllib.parse import urlencode

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.padding import PKCS1v15
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.padding import PKCS7

from support import BUILD_DIR

AGENT = BUILD_DIR / "bin" / "jxQM"
PROBE_AGENT = BUILD_DIR / "tests" / "probe_agent"
SETUP = BUILD_DIR / "bin" / "jxQMSetup"
QUEUED = 2


def data_folder(home=None):
    """The agent's data folder in `home`, by default this ZEVRA_HOME."""
    folder = Path(home or os.environ["ZEVRA_HOME"]) / "home/.local/share/zevra"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def configure(home=None, /, **settings):
    """Adds to the user's settings of the agent, in `home` or this ZEVRA_HOME. Those given first
    hold."""
    path = data_folder(home) / "zevra.conf"
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    parser["agent"] = {**settings, **(parser["agent"] if "agent" in parser else {})}
    with path.open("w") as file:
        parser.write(file)


def make_credentials(folder):
    subprocess.run([SETUP, "/dir", folder], check=True, stdout=subprocess.DEVNULL)
    return folder


def use_credentials(folder, port=0):
    configure(port=port, tlsCredentials=folder / "jxQMServer.p12",
              agentKeyBlob=folder / "AgentKeyBlob.bin")


class Agent:
    """An agent process in this ZEVRA_HOME. As a context manager it is stopped at the end."""

    def __init__(self, credentials, program=AGENT, arguments=(), port=0):
        use_credentials(credentials, port)
        self.root = credentials / "jxQMCA.crt"
        self.public_key = (credentials / "AgentKey.pem").read_text()
        self.tls = ssl.create_default_context(cafile=self.root)
        self.process = subprocess.Popen([program, *arguments], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.read_address()

    def read_address(self):
        line = self.process.stdout.readline()
        found = re.fullmatch(r"Listening on (https://127\.0\.0\.1:(\d+))/\n", line)
        assert found, f"the agent did not start: {line!r}"
        self.url, self.port = found[1], int(found[2])

    def connect(self):
        return http.client.HTTPSConnection("127.0.0.1", self.port, context=self.tls, timeout=120)

    def stop(self):
        """The exit status."""
        self.process.terminate()
        try:
            return self.process.wait(30)
        finally:
            self.process.kill()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
        self.process.stdin.close()
        self.process.stdout.close()


def sha256(*parts):
    return hashlib.sha256(b"".join(parts)).digest()


class Direction:
    def __init__(self, master, name):
        key = sha256(b"jxQM-SC-%s-KEY" % name, master)[:16]
        iv = sha256(b"jxQM-SC-%s-IV" % name, master)[:16]
        self.cipher = Cipher(algorithms.AES(key), modes.CBC(iv))

    def encrypt(self, plain):
        padder, encryptor = PKCS7(128).padder(), self.cipher.encryptor()
        return base64.b64encode(encryptor.update(padder.update(plain) + padder.finalize())).decode()

    def decrypt(self, text):
        unpadder, decryptor = PKCS7(128).unpadder(), self.cipher.decryptor()
        return unpadder.update(decryptor.update(base64.b64decode(text))) + unpadder.finalize()


class Page:
    """One page with a connection and a session id of its own."""

    def __init__(self, agent, referrer="https://bank.example/", user_agent="Chrome/120"):
        self.agent = agent
        self.connection = agent.connect()
        self.headers = {"Referer": referrer, "User-Agent": user_agent}
        self.sid = secrets.token_hex(8)
        self.rid = 0
        self.finished = {}

    def post(self, request, path="/"):
        """The reply to a request, which is an object or JSON text."""
        text = request if isinstance(request, str) else json.dumps(request)
        self.connection.request("POST", path, urlencode({"data": text}), self.headers)
        return json.load(self.connection.getresponse())

    def channel(self, cmd, **data):
        return self.post({"sid": self.sid, "cmd": cmd, "data": data}, "/sc")

    def encrypt_nonce(self, nonce, padding=None):
        key = serialization.load_pem_public_key(self.agent.public_key.encode())
        return base64.b64encode(key.encrypt(nonce, padding or PKCS1v15())).decode()

    def open(self):
        nonce = os.urandom(32)
        answer = self.channel("init", nonce=self.encrypt_nonce(nonce))["data"]
        master = sha256(nonce, base64.b64decode(answer["nonce"]))
        self.to_agent, self.from_agent = Direction(master, b"PAGE"), Direction(master, b"HOST")
        assert self.from_agent.decrypt(answer["mac"]) == sha256(b"jxQM-SC-VERIFY", nonce)
        return self

    def send(self, module, cmd, parameters=None, **members):
        """The reply with "data" deciphered. Parameters are an object or the bytes themselves."""
        if not isinstance(parameters, bytes):
            parameters = json.dumps(parameters or {}, ensure_ascii=False).encode()
        self.rid += 1
        reply = self.post({"module": module, "cmd": cmd, "sid": self.sid, "rid": self.rid,
                           "data": self.to_agent.encrypt(parameters), **members})
        if reply.get("enc"):
            assert reply["data"]["sid"] == self.sid
            reply["data"] = json.loads(self.from_agent.decrypt(reply["data"]["data"]))
        return reply

    def result(self, module, rid, seconds=120):
        """The "getResult" entry of a queued command, once it is there."""
        deadline = time.monotonic() + seconds
        while rid not in self.finished:
            assert time.monotonic() < deadline, f"no result after {seconds} s"
            self.finished.update((e["rid"], e) for e in self.send(module, "getResult")["data"])
            time.sleep(0 if rid in self.finished else 0.01)
        return self.finished.pop(rid)

    def call(self, module, cmd, parameters=None, **members):
        """The reply of a command that runs at once, or the entry of a queued one."""
        reply = self.send(module, cmd, parameters, **members)
        return self.result(module, reply["rid"]) if reply["code"] == QUEUED else reply


def answer_times(page, count):
    """How long the page's quick commands (a toolkit digest) take to be answered, in seconds."""
    times = []
    for _ in range(count):
        start = time.monotonic()
        reply = page.send("QMToolkit", "hashData", {"algorithm": "SHA256", "data": "abc"})
        times.append(time.monotonic() - start)
        assert reply["code"] == 0 and reply["data"]["code"] == 0, reply
    return times

"""A third page's plain command while a second client attacks the agent for a minute: the page's
median stays within twice its quiet figure, the agent's memory within its bound (docs/security.md),
and the agent answers afterwards.

The attacks are those that the agent is built to withstand: a silent directory asked by a new
page each time, a silent authority, a file of 8 GiB to hash, a request smuggled behind a body of
unknown length, session ids of 64 MiB, large results queued and never fetched, and clients that
never read their large replies."""

import contextlib
import collections
import json
import multiprocessing
import os
import socket
import statistics
import sys
import threading
import time
from pathlib import Path
from urllib.parse import quote, urlencode

from agent_bench import report, round_trip
from support.agent import Agent, Page, data_folder, make_credentials

ATTACK_SECONDS = 60
RSS_BOUND_MIB = 1024
ATTACK_PAUSE = 0.05  # A flood of handshakes would be another attack: on the processor.
MiB = 1 << 20
LARGE_TEXT = "x" * (32 * MiB)  # Its Base64 is 43 MiB.


class ThirdPage:
    """A page that sends one enciphered hashData again and again."""

    def __init__(self, agent):
        page = Page(agent, referrer="https://shop.example/").open()
        page.call("QMToolkit", "hashData", {"algorithm": "SHA256", "data": "warm-up"})
        parameters = json.dumps({"algorithm": "SHA256", "data": "x" * 64}).encode()
        body = urlencode({"data": json.dumps({
            "module": "QMToolkit", "cmd": "hashData", "sid": page.sid, "rid": 1,
            "data": page.to_agent.encrypt(parameters)})})
        self.socket = page.connection.sock
        self.request = (f"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: {len(body)}\r\n"
                        f"\r\n{body}").encode()

    def median(self, seconds):
        times, deadline = [], time.monotonic() + seconds
        while time.monotonic() < deadline:
            times.append(round_trip(self.socket, self.request))
        return statistics.median(times)


class Attacker:
    """The second client: each attack in a loop of its own, until told to stop."""

    def __init__(self, agent, silent_port, large_file, stopping):
        self.agent, self.stopping, self.sent = agent, stopping, {}
        self.silent_port, self.large_file = silent_port, large_file
        self.pages = 0
        self.waiting = collections.deque(maxlen=256)  # Connections whose answers nobody reads.
        self.never_read = collections.deque(maxlen=10)
        attacks = [self.silent_directory, self.large_hash, self.silent_authority, self.smuggle,
                   self.long_sid, self.unfetched_results, self.unread_replies]
        self.threads = [threading.Thread(target=self.loop, args=(a,)) for a in attacks]

    def __enter__(self):
        for thread in self.threads:
            thread.start()
        return self

    def __exit__(self, *_):
        self.stopping.set()
        for thread in self.threads:
            thread.join()
        for connection in [*self.waiting, *self.never_read]:
            connection.close()

    def loop(self, attack):
        while not self.stopping.wait(ATTACK_PAUSE):
            with contextlib.suppress(OSError):
                attack()
                self.sent[attack.__name__] = self.sent.get(attack.__name__, 0) + 1

    def page(self, name):
        return Page(self.agent, referrer=f"https://attacker.example/{name}").open()

    @staticmethod
    def post_unread(page, module, cmd, parameters, **members):
        request = {"module": module, "cmd": cmd, "sid": page.sid, "rid": 1,
                   "data": page.to_agent.encrypt(json.dumps(parameters).encode()), **members}
        page.connection.request("POST", "/", urlencode({"data": json.dumps(request)}),
                                page.headers)
        return page.connection

    def silent_directory(self):
        """One new page each time, as if one per Referer."""
        self.pages += 1
        url = f"ldap://127.0.0.1:{self.silent_port}/cn=Someone,c=KR"
        self.waiting.append(self.post_unread(self.page(f"ldap/{self.pages}"), "QMToolkit",
                                             "getDataFromLDAP", {"url": url, "dataType": 3}))

    def large_hash(self):
        self.page("hash").send("QMToolkit", "hashFile",
                               {"algorithm": "SHA256", "dataFile": str(self.large_file)})

    def silent_authority(self):
        options = {"workDir": "Quillmark", "CAIP": "127.0.0.1", "CAPort": self.silent_port,
                   "proxyIP": "127.0.0.1", "proxyPort": self.silent_port,
                   "refNum": "1", "authCode": "1", "certPwd": "Practice#2468"}
        page = self.page("issue")
        page.send("AxQMClientX", "certIssue", {"options": options})
        while not self.stopping.is_set() and not page.send("AxQMClientX", "getResult")["data"]:
            time.sleep(0.5)

    def long_sid(self):
        page = self.page("sid")
        prefix, suffix = json.dumps({"cmd": "init", "data": {"nonce": "x"}, "sid": "@"}).split("@")
        body = b"data=" + quote(prefix).encode() + b"s" * (64 * MiB) + quote(suffix).encode()
        page.connection.request("POST", "/sc", body, page.headers)
        page.connection.getresponse().read()

    def unfetched_results(self):
        page = self.page("results")
        page.send("QMToolkit", "base64EncodeData", {"data": LARGE_TEXT}, **{"async": True})

    def unread_replies(self):
        page = self.page(f"unread/{len(self.never_read)}")
        self.never_read.append(
            self.post_unread(page, "QMToolkit", "base64EncodeData", {"data": LARGE_TEXT}))

    def smuggle(self):
        smuggled = b'GET /?data={"cmd":"x.jxGetVersion"} HTTP/1.1\r\n\r\n'
        plain = socket.create_connection(("127.0.0.1", self.agent.port), timeout=10)
        with self.agent.tls.wrap_socket(plain, server_hostname="localhost") as connection:
            connection.sendall(b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked, identity\r\n\r\n"
                               + smuggled)
            while connection.recv(65536):
                pass


def attack(agent, silent_port, large_file, stopping):
    """In a process of its own, so that the attacker's work in Python slows no measurement."""
    with Attacker(agent, silent_port, large_file, stopping) as attacker:
        stopping.wait()
    print("attacks answered:", attacker.sent, file=sys.stderr)


def largest_rss_mib(process, stopping, found):
    while not stopping.is_set():
        for line in (Path(f"/proc/{process.pid}/status")).read_text().splitlines():
            if line.startswith("VmRSS:"):
                found[0] = max(found[0], int(line.split()[1]) / 1024)
        time.sleep(0.2)


def main():
    home = Path(os.environ["ZEVRA_HOME"])
    credentials = make_credentials(home / "credentials")
    (data_folder() / "Quillmark").mkdir(parents=True, exist_ok=True)
    (data_folder() / "Quillmark/VUZEvaroziV30.conf").write_text("[CLTK_OPTION]\nTIME_OUT=20\n")
    large_file = home / "home/Documents/large.bin"
    large_file.parent.mkdir(parents=True, exist_ok=True)
    with large_file.open("wb") as file:
        file.truncate(8 << 30)

    with Agent(credentials) as agent, socket.create_server(("127.0.0.1", 0), backlog=256) as silent:
        page = ThirdPage(agent)
        quiet = page.median(10)
        rss, stopping = [0.0], threading.Event()
        sampler = threading.Thread(target=largest_rss_mib, args=(agent.process, stopping, rss))
        sampler.start()
        attacking = multiprocessing.get_context("fork").Event()
        attacker = multiprocessing.get_context("fork").Process(
            target=attack, args=(agent, silent.getsockname()[1], large_file, attacking))
        attacker.start()
        time.sleep(2)
        loaded = page.median(ATTACK_SECONDS - 2)
        attacking.set()
        attacker.join()
        stopping.set()
        sampler.join()
        report("Hostile: a page's enciphered hashData while another attacks", loaded, "µs", 2,
               "the same, quiet", quiet)
        report("Hostile: the agent's largest RSS under attack", rss[0], "MiB", RSS_BOUND_MIB)
        start = time.monotonic()
        assert Page(agent).post({"cmd": "x.jxGetVersion"})["code"] == 0
        report("Hostile: a new page's version query afterwards", (time.monotonic() - start) * 1e3,
               "ms", 1000)


if __name__ == "__main__":
    main()

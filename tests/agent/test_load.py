"""Many pages at once: each answer reaches its own page, and the agent's use of memory, threads
and descriptors levels off. ZEVRA_LOAD_REQUESTS sets the number of requests (100000 for the full
run); the figures go to the test's output."""

import json
import os
import threading
import time
from pathlib import Path
from urllib.parse import urlencode

from support.agent import QUEUED, Page

CLIENTS = 16
REQUESTS = int(os.environ.get("ZEVRA_LOAD_REQUESTS", "6000"))
SAMPLES = 20


def usage(pid):
    """Resident memory in KiB, threads and open descriptors of a process."""
    lines = Path(f"/proc/{pid}/status").read_text().splitlines()
    status = dict(line.split(":", 1) for line in lines)
    return (int(status["VmRSS"].split()[0]), int(status["Threads"]),
            len(os.listdir(f"/proc/{pid}/fd")))


class Client:
    """A page that checks each answer against its own request."""

    def __init__(self, agent, number):
        self.page = Page(agent, referrer=f"https://bank{number % 4}.example/").open()
        self.number = number
        self.queued = {}

    def raw(self, text, path="/"):
        self.page.connection.request("POST", path, urlencode({"data": text}), self.page.headers)
        return self.page.connection.getresponse().read().decode()

    def plain(self, n):
        reply = self.page.post({"cmd": "x.jxGetVersion", "rid": n})
        assert (reply["code"], reply["rid"], reply["data"]["jx"]) == (0, n, "1,0,1,5")

    def jsonp(self, n):
        callback = f"page{self.number}.call{n}"
        body = self.raw(json.dumps({"cmd": "x.jxGetVersion", "rid": n}), f"/?callback={callback}")
        assert body.startswith(callback + "(") and body.endswith(")")
        assert json.loads(body[len(callback) + 1:-1])["rid"] == n

    def invoke(self, n):
        text = f"{self.number}:{n}"
        reply = self.page.channel("invoke", data=text)
        assert reply["data"]["sid"] == self.page.sid
        assert self.page.from_agent.decrypt(reply["data"]["data"]) == text.encode()

    def echo(self, n):
        reply = self.page.send("Probe", "echo", {"page": self.number, "n": n})
        assert (reply["code"], reply["data"]) == (0, {"page": self.number, "n": n})

    def queue(self, n):
        reply = self.page.send("Probe", "queuedEcho", {"page": self.number, "n": n})
        assert reply["code"] == QUEUED
        self.queued[reply["rid"]] = n

    def collect(self, n=None):
        """Takes the finished queued commands; with no n, waits for all of them."""
        deadline = time.monotonic() + 120
        while self.queued:
            for entry in self.page.send("Probe", "getResult")["data"]:
                expected = self.queued.pop(entry["rid"])
                assert entry == {"code": 0, "data": {"page": self.number, "n": expected},
                                 "rid": entry["rid"]}
            if n is not None:
                return
            assert time.monotonic() < deadline, "queued commands never finished"
            time.sleep(0.01)

    def bad(self, n):
        kind = n % 3
        if kind == 0:
            assert self.page.post('{"cmd":"x.jxGetVersion"')["code"] == 3
        elif kind == 1:
            reply = self.page.post({"module": "Other", "cmd": "echo", "sid": self.page.sid,
                                    "rid": n})
            assert (reply["code"], reply["rid"]) == (5, n)
        else:
            reply = self.page.send("Probe", "refuse")
            assert (reply["code"], reply["errorMessage"]) == (3, "refused")

    MIX = (plain, jsonp, invoke, echo, queue, collect, bad)

    def run(self, count):
        for n in range(count):
            self.MIX[(n + self.number) % len(self.MIX)](self, n)
        self.collect()


def test_sixteen_pages_get_their_own_answers_and_the_agent_levels_off(probe):
    clients = [Client(probe, number) for number in range(CLIENTS)]
    failures, samples = [], []

    def work(client):
        try:
            client.run(REQUESTS // CLIENTS)
        except BaseException as error:  # noqa: BLE001 - reported below with its page
            failures.append((client.number, repr(error)))

    workers = [threading.Thread(target=work, args=(c,)) for c in clients]
    start = time.monotonic()
    for worker in workers:
        worker.start()
    while any(worker.is_alive() for worker in workers):
        samples.append(usage(probe.process.pid))
        time.sleep(0.05)
    elapsed = time.monotonic() - start
    assert not failures, failures[:5]

    # Keep SAMPLES evenly spaced samples; the first fifth is the warm-up.
    samples = [samples[len(samples) * i // SAMPLES] for i in range(SAMPLES)]
    middle, last = samples[SAMPLES // 5:SAMPLES * 3 // 5], samples[SAMPLES * 3 // 5:]
    print(f"{REQUESTS} requests from {CLIENTS} pages in {elapsed:.1f} s, "
          f"{REQUESTS / elapsed:.0f} per second")
    print("samples (RSS KiB, threads, descriptors):", samples)
    rss, threads, descriptors = (max(s[i] for s in middle) for i in range(3))
    assert max(s[0] for s in last) <= rss * 1.1 + 4096, samples
    assert max(s[1] for s in last) <= threads + 2, samples
    assert max(s[2] for s in last) <= descriptors + 4, samples

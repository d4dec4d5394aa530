"""What a request costs on one kept-alive connection, and what the agent costs at rest."""

import json
import os
import statistics
import time
from pathlib import Path
from urllib.parse import urlencode

from support.agent import PROBE_AGENT, Agent, Page, make_credentials

ROUNDS = 3000
REST_SECONDS = 5


def report(figure, ours, unit, target, peer="", theirs=0):
    print(figure, ours, peer, theirs, unit, "<=", target, sep="\t", flush=True)


def round_trip(connection, request):
    """Microseconds, on the bare socket so that the client adds next to nothing."""
    start = time.perf_counter()
    connection.sendall(request)
    while not connection.recv(65536).endswith(b"0\r\n\r\n"):
        pass
    return (time.perf_counter() - start) * 1e6


def measure_requests(agent):
    page = Page(agent).open()
    body = urlencode({"data": json.dumps({"sid": page.sid, "cmd": "invoke",
                                          "data": {"data": "x" * 64}})})
    invoke = f"POST /sc HTTP/1.1\r\nHost: localhost\r\nContent-Length: {len(body)}\r\n\r\n{body}"
    requests = invoke.encode(), b"OPTIONS /sc HTTP/1.1\r\nHost: localhost\r\n\r\n"
    times = [[round_trip(page.connection.sock, r) for r in requests] for _ in range(ROUNDS)]
    ours, preflight = map(statistics.median, zip(*times))
    report("Agent: enciphered invoke", ours, "µs", 2, "bare preflight", preflight)


def measure_hash(agent):
    """A command answered at once, through the secure channel and the toolkit component."""
    page = Page(agent).open()
    page.call("QMToolkit", "hashData", {"algorithm": "SHA256", "data": "warm-up"})
    parameters = json.dumps({"algorithm": "SHA256", "data": "x" * 64}).encode()
    body = urlencode({"data": json.dumps({
        "module": "QMToolkit", "cmd": "hashData", "sid": page.sid, "rid": 1,
        "data": page.to_agent.encrypt(parameters)})})
    command = (f"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: {len(body)}\r\n"
               f"\r\n{body}").encode()
    requests = command, b"OPTIONS / HTTP/1.1\r\nHost: localhost\r\n\r\n"
    times = [[round_trip(page.connection.sock, r) for r in requests] for _ in range(ROUNDS)]
    ours, preflight = map(statistics.median, zip(*times))
    report("Toolkit: enciphered hashData", ours, "µs", 3, "bare preflight", preflight)


def measure_rest(agent):
    process = Path(f"/proc/{agent.process.pid}")

    def cpu_nanoseconds():
        return sum(int(f.read_text().split()[0]) for f in process.glob("task/*/schedstat"))

    time.sleep(0.5)
    before = cpu_nanoseconds()
    time.sleep(REST_SECONDS)
    report("Agent: CPU at rest", (cpu_nanoseconds() - before) / 1e7 / REST_SECONDS, "%", 0.01)
    pages = int((process / "statm").read_text().split()[1])
    report("Agent: memory at rest", pages * os.sysconf("SC_PAGE_SIZE") / 2**20, "MiB", 60)


def measure_queue(agent):
    page = Page(agent).open()

    def delay():
        sent = time.monotonic_ns()
        return (page.call("Probe", "queuedTime")["data"] - sent) / 1e6

    report("Agent: from sending a queued command to its start",
           statistics.median(delay() for _ in range(200)), "ms", 2)


def main():
    credentials = make_credentials(Path(os.environ["ZEVRA_HOME"]) / "credentials")
    with Agent(credentials) as agent:
        measure_requests(agent)
        measure_hash(agent)
        measure_rest(agent)
    with Agent(credentials, PROBE_AGENT) as agent:
        measure_queue(agent)


if __name__ == "__main__":
    main()

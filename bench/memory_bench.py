"""The agent's peak memory (VmHWM) while clients spend its memory budget: one request of nearly
the body limit, eight sites that send such requests in a loop, 250 connections that each hold a
head of nearly its limit unfinished, and both together while thirteen other pages send a small
command. Each mix runs against an agent of its own, so that each peak is the mix's. The bound is
that of docs/security.md: 1 GiB."""

import contextlib
import json
import threading
import time
from pathlib import Path
from urllib.parse import urlencode

from agent_bench import report
from support.agent import Agent, Page, make_credentials

MiB = 1 << 20
RSS_BOUND_MIB = 1024
LOOP_SECONDS = 20
BODY_SIZE = 127 * MiB
SITES = 8
HEADS = 250
OTHERS = 13


def peak_mib(agent):
    for line in Path(f"/proc/{agent.process.pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    raise AssertionError("no VmHWM")


def large_request(page):
    """A base64EncodeData whose body is about BODY_SIZE: its data, enciphered, grows by a third in
    Base64 and by a little more in the form's escapes."""
    data = "x" * int(BODY_SIZE / 1.42)
    request = {"module": "QMToolkit", "cmd": "base64EncodeData", "sid": page.sid, "rid": 1,
               "data": page.to_agent.encrypt(json.dumps({"data": data}).encode())}
    body = urlencode({"data": json.dumps(request)}).encode()
    assert BODY_SIZE - 4 * MiB < len(body) <= 128 * MiB, len(body) / MiB
    return body


def send_large(page, body):
    """The reply's code; the page's connection is made anew after a refusal closes it."""
    try:
        page.connection.request("POST", "/", body, page.headers)
        reply = json.load(page.connection.getresponse())
    except OSError:
        page.connection = page.agent.connect()
        return None
    if reply["code"] != 0:
        page.connection = page.agent.connect()
    return reply["code"]


def sites_in_a_loop(agent, stopping, codes):
    pages = [Page(agent, referrer=f"https://large{n}.example/").open() for n in range(SITES)]
    bodies = [large_request(page) for page in pages]

    def loop(page, body):
        while not stopping.is_set():
            code = send_large(page, body)
            codes.append(code)

    threads = [threading.Thread(target=loop, args=pair) for pair in zip(pages, bodies)]
    for thread in threads:
        thread.start()
    return threads


def unfinished_heads(agent):
    piece = b"X-Filler: " + b"x" * (2 * MiB - 64 * 1024) + b"\r\n"
    held = []
    for _ in range(HEADS):
        connection = agent.connect()
        connection.connect()
        connection.sock.settimeout(10)
        held.append(connection)
        with contextlib.suppress(OSError):
            connection.sock.sendall(b"GET /?data=%7B%7D HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            connection.sock.sendall(piece)
    return held


def other_pages(agent, stopping, codes):
    def loop(number):
        page = Page(agent, referrer=f"https://other{number}.example/").open()
        while not stopping.is_set():
            try:
                codes.append(page.send("QMToolkit", "hashData",
                                       {"algorithm": "SHA256", "data": "abc"})["code"])
            except OSError:
                page.connection = agent.connect()
            time.sleep(0.05)

    threads = [threading.Thread(target=loop, args=(n,)) for n in range(OTHERS)]
    for thread in threads:
        thread.start()
    return threads


def one_request(agent):
    page = Page(agent).open()
    assert send_large(page, large_request(page)) == 0


def eight_sites(agent):
    stopping, codes = threading.Event(), []
    threads = sites_in_a_loop(agent, stopping, codes)
    time.sleep(LOOP_SECONDS)
    stopping.set()
    for thread in threads:
        thread.join()
    print(f"eight sites: {codes.count(0)} served, {len(codes) - codes.count(0)} refused")


def heads(agent):
    held = unfinished_heads(agent)
    time.sleep(1)
    for connection in held:
        connection.close()


def together(agent):
    stopping, large, small = threading.Event(), [], []
    held = unfinished_heads(agent)
    threads = [*sites_in_a_loop(agent, stopping, large), *other_pages(agent, stopping, small)]
    time.sleep(LOOP_SECONDS)
    stopping.set()
    for thread in threads:
        thread.join()
    for connection in held:
        connection.close()
    refused = len(small) - small.count(0)
    print(f"together: large {large.count(0)} served of {len(large)}; "
          f"others {small.count(0)} served, {refused} refused")
    return refused / max(1, len(small)) * 100


def main():
    credentials = make_credentials(Path.cwd() / "credentials")
    mixes = [("one base64EncodeData of 127 MiB", one_request),
             (f"{SITES} sites sending it in a loop", eight_sites),
             (f"{HEADS} unfinished heads of 2 MiB", heads),
             (f"both together, {OTHERS} other pages meanwhile", together)]
    for name, mix in mixes:
        with Agent(credentials) as agent:
            refused = mix(agent)
            report(f"Memory: the agent's peak RSS, {name}", peak_mib(agent), "MiB", RSS_BOUND_MIB)
            if refused is not None:
                report("Memory: other pages' commands refused meanwhile", refused, "%", 1)


if __name__ == "__main__":
    main()

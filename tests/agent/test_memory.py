"""What pages make the agent keep stays within its memory budget (docs/page-guide.md): past it a
request gets code 5, and requests that fit are still served. The attacks are those that once grew
the agent by gigabytes."""

import base64
import contextlib
import json
import threading
import time
from pathlib import Path
from urllib.parse import quote, urlencode

from support.agent import PROBE_AGENT, QUEUED, Agent, Page, configure

MiB = 1 << 20
RSS_BOUND = 1024 * MiB  # As docs/page-guide.md states it.
# The budget's 256 MiB and the agent itself, with room for the buffers' growth.
HEAD_RSS_BOUND = 448 * MiB
OVER_BUDGET = {"code": 5, "errorMessage": "메모리 한도를 넘음"}


def rss(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS")


@contextlib.contextmanager
def peak_rss(agent):
    """Yields a list that holds the highest resident size seen, once the block has ended."""
    peak, done = [0], threading.Event()

    def sample():
        while not done.is_set():
            peak[0] = max(peak[0], rss(agent.process.pid))
            time.sleep(0.02)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        yield peak
    finally:
        done.set()
        sampler.join()
        print(f"peak RSS {peak[0] / MiB:.0f} MiB")


def high_water(agent):
    """The agent's highest resident size so far, as the kernel counts it."""
    for line in Path(f"/proc/{agent.process.pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


def post_with_sid(page, sid_size, request, path="/"):
    """Sends a request whose sid is sid_size characters, without building it in Python's slow
    ways, and returns the reply."""
    prefix, suffix = json.dumps({**request, "sid": "@"}).split("@")
    body = b"data=" + quote(prefix).encode() + b"s" * sid_size + quote(suffix).encode()
    page.connection.request("POST", path, body, page.headers)
    return json.load(page.connection.getresponse())


def still_serves(agent):
    page = Page(agent, referrer="https://other.example/").open()
    assert page.send("Probe", "echo", {"a": 1})["data"] == {"a": 1}


def test_a_session_id_above_256_characters_is_malformed(probe):
    page = Page(probe).open()
    too_long = {"code": 3, "errorMessage": "SID가 너무 김", "rid": 0}
    for size in (257, 64 * MiB):
        invoke = {"cmd": "invoke", "data": {"data": "x"}}
        assert post_with_sid(page, size, invoke, "/sc") == too_long
        assert post_with_sid(page, size, {"module": "Probe", "cmd": "echo"}) == too_long
    page.sid = "s" * 256
    assert page.open().send("Probe", "echo", {"a": 1})["data"] == {"a": 1}


def test_big_session_ids_leave_the_agent_small(probe):
    flood = Page(probe)
    with peak_rss(probe) as peak:
        for n in range(40):
            request = {"cmd": "init", "data": {"nonce": "x"}, "rid": n}
            assert post_with_sid(flood, 64 * MiB, request, "/sc")["code"] == 3
    assert peak[0] < RSS_BOUND, peak[0] // MiB
    still_serves(probe)


def test_unfetched_results_stop_at_the_budget(probe):
    page, marker = Page(probe).open(), Page(probe).open()  # One instance, two sids.
    size = 43 * MiB
    with peak_rss(probe) as peak:
        rids = [page.send("Probe", "queuedBytes", {"size": size}) for _ in range(60)]
        assert {reply["code"] for reply in rids} == {QUEUED}
        marker.call("Probe", "queuedEcho")  # Runs after all of them.
        still_serves(probe)
        entries = [page.result("Probe", reply["rid"]) for reply in rids]
    kept = [entry for entry in entries if entry["code"] == 0]
    # 256 MiB hold five, less what the instance and the channels take.
    assert len(kept) in (4, 5) and all(len(entry["data"]) == size for entry in kept)
    assert all(entry["data"] == OVER_BUDGET for entry in entries if entry["code"] != 0)
    assert peak[0] < RSS_BOUND, peak[0] // MiB
    # Fetched results give their room back.
    assert page.call("Probe", "queuedBytes", {"size": size})["code"] == 0


def test_clients_that_never_read_cannot_hold_more_than_the_budget(probe):
    size = 85 * MiB  # The enciphered reply is 113 MB.
    with peak_rss(probe) as peak:
        stalled = [Page(probe, referrer=f"https://stall{n}.example/").open() for n in range(10)]
        for page in stalled:
            request = {"module": "Probe", "cmd": "bytes", "sid": page.sid, "rid": 1,
                       "data": page.to_agent.encrypt(json.dumps({"size": size}).encode())}
            page.connection.request("POST", "/", urlencode({"data": json.dumps(request)}),
                                    page.headers)
        time.sleep(2)
        still_serves(probe)
    assert peak[0] < RSS_BOUND, peak[0] // MiB
    # The first replies took the room; the later ones were refused.
    replies = [json.load(page.connection.getresponse()) for page in stalled]
    assert sum(reply["code"] == 0 for reply in replies) >= 1
    assert [reply for reply in replies if reply["code"] != 0] == [{**OVER_BUDGET, "rid": 1}] * \
        sum(reply["code"] != 0 for reply in replies)


def start_post(probe, rid, headers):
    """A connection that has sent the headers of a POST whose "data" is in the query."""
    connection = probe.connect()
    request = quote(json.dumps({"module": "Probe", "cmd": "echo", "rid": rid}))
    connection.putrequest("POST", f"/?data={request}")
    for name, value in {"Referer": f"https://body{rid}.example/", **headers}.items():
        connection.putheader(name, value)
    connection.endheaders()
    return connection


def send_until_refused(connection, pieces, piece, wait=10):
    """Sends the pieces until the agent stops reading; then its answer, or nothing in time."""
    with contextlib.suppress(OSError):
        for _ in range(pieces):
            connection.send(piece)
    connection.sock.settimeout(wait)
    try:
        return json.load(connection.getresponse())
    except TimeoutError:
        return None


def test_bodies_being_read_count_against_the_budget(probe):
    """Clients that send large bodies and stop short of their end once held 128 MiB each."""
    size = 100 * MiB
    with peak_rss(probe) as peak:
        holders = [start_post(probe, rid, {"Content-Length": str(size)}) for rid in range(10)]
        replies = [send_until_refused(connection, 96, b"x" * MiB, 1) for connection in holders[:2]]
        assert replies == [None, None]  # Both fit and are still being read.
        for rid, connection in enumerate(holders[2:], 2):
            assert send_until_refused(connection, 96, b"x" * MiB) == {**OVER_BUDGET, "rid": rid}
        # A body of unknown length is refused once it grows past the room left.
        chunked = start_post(probe, 10, {"Transfer-Encoding": "chunked"})
        chunk = b"%x\r\n%s\r\n" % (MiB, b"x" * MiB)
        assert send_until_refused(chunked, 120, chunk) == {**OVER_BUDGET, "rid": 10}
        still_serves(probe)
    assert peak[0] < RSS_BOUND, peak[0] // MiB
    for connection in holders:
        connection.close()
    # The room comes back when the clients go.
    time.sleep(0.5)
    again = start_post(probe, 11, {"Content-Length": str(size)})
    assert send_until_refused(again, 100, b"x" * MiB)["code"] != 5


def read_refusal(sock):
    """The JSON answer of a connection that the agent answers and closes, else None."""
    received = b""
    with contextlib.suppress(OSError):
        while chunk := sock.recv(65536):
            received += chunk
    head, _, chunks = received.partition(b"\r\n\r\n")
    if not head.startswith(b"HTTP/1.1 200"):
        return None
    size, _, rest = chunks.partition(b"\r\n")
    return json.loads(rest[:int(size, 16)])


def test_heads_being_read_count_against_the_budget(probe):
    """Clients that send heads near their 2 MiB limit and stop short of their end held 551 MiB
    together, and heads were not counted."""
    piece = b"X-Filler: " + b"x" * (2 * MiB - 64 * 1024) + b"\r\n"
    holders, refusals = [], []
    with peak_rss(probe) as peak:
        for n in range(250):
            connection = probe.connect()
            connection.connect()
            connection.sock.settimeout(10)
            holders.append(connection)
            with contextlib.suppress(OSError):
                connection.sock.sendall(b"GET /?data=%7B%7D HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                connection.sock.sendall(piece)
        time.sleep(1)
        still_serves(probe)
        for connection in holders[-20:]:
            connection.sock.settimeout(2)
            refusals.append(read_refusal(connection.sock))
    print(f"refused among the last 20: {sum(r is not None for r in refusals)}")
    assert peak[0] < HEAD_RSS_BOUND, peak[0] // MiB
    # The last ones found the budget spent and were answered as a body that does not fit.
    assert refusals and all(reply == {**OVER_BUDGET, "rid": 0} for reply in refusals)
    for connection in holders:
        connection.close()
    # The room comes back when the clients go.
    time.sleep(0.5)
    again = start_post(probe, 11, {"Content-Length": str(100 * MiB)})
    assert send_until_refused(again, 100, b"x" * MiB)["code"] != 5


def test_requests_waiting_behind_a_busy_instance_count_against_the_budget(probe):
    """Requests to run at once that wait for their instance were kept outside the budget: a page
    that held its instance with one slow command piled up large requests behind it without end."""
    page = Page(probe).open()
    holder = threading.Thread(target=page.send, args=("Probe", "work", {"milliseconds": 20000}))
    holder.start()
    time.sleep(0.5)
    size = 24 * MiB
    request = json.dumps({"module": "Probe", "cmd": "echo", "sid": page.sid, "rid": 1,
                          "data": page.to_agent.encrypt(json.dumps({"text": "x" * size}).encode())})
    body = b"data=" + quote(request).encode()
    answers = {}

    def send_and_wait(number):
        connection = probe.connect()
        try:
            connection.request("POST", "/", body, page.headers)
            reply = json.load(connection.getresponse())
        except OSError:
            reply = None  # The body did not fit either: it was refused unread.
        answers[number] = (holder.is_alive(), reply)

    with peak_rss(probe) as peak:
        waiting = [threading.Thread(target=send_and_wait, args=(number,)) for number in range(40)]
        for thread in waiting:
            thread.start()
        for thread in waiting:
            thread.join(120)
    holder.join()
    refused = [reply for early, reply in answers.values() if early]
    assert refused and all(reply in (None, {**OVER_BUDGET, "rid": 1}) for reply in refused)
    served = [json.loads(page.from_agent.decrypt(reply["data"]["data"]))
              for _, reply in answers.values() if reply and reply["code"] == 0]
    assert served and all(data == {"text": "x" * size} for data in served)
    assert peak[0] < RSS_BOUND, peak[0] // MiB


def test_a_text_of_millions_of_small_values_is_no_request(probe):
    """48 MiB of "[0,0,…]" once took the agent to 2.4 GiB and its one serving thread for seconds."""
    page = Page(probe)
    body = b'data={"cmd":"x.jxGetVersion","a":[' + b"0," * (24 * MiB) + b"0]}"
    with peak_rss(probe) as peak:
        page.connection.request("POST", "/", body, page.headers)
        assert json.load(page.connection.getresponse())["code"] == 3
        still_serves(probe)
    assert peak[0] < 256 * MiB, peak[0] // MiB


def test_nothing_fits_while_a_reply_that_was_let_past_the_budget_waits(home, credentials):
    """A reply of results is kept past the budget, as its bytes are in memory already; while it
    waited for a client that did not read, every other reservation once fitted."""
    configure(memoryBudget="64")
    with Agent(credentials, PROBE_AGENT) as probe:
        page, marker = Page(probe).open(), Page(probe).open()  # One instance, two sids.
        other = Page(probe, referrer="https://other.example/").open()
        # They fill the 60 MiB that large shares may take but for some room, which the reply
        # outgrows.
        for _ in range(4):
            assert page.send("Probe", "queuedBytes", {"size": 14 * MiB})["code"] == QUEUED
        marker.call("Probe", "queuedEcho")  # Runs after them.
        stalled = probe.connect()
        request = {"module": "Probe", "cmd": "getResult", "sid": page.sid, "rid": 9,
                   "data": page.to_agent.encrypt(b"{}")}
        stalled.request("POST", "/", urlencode({"data": json.dumps(request)}), page.headers)
        time.sleep(2)
        refusal = other.send("Probe", "queuedBytes", {"size": 15 * MiB})
        assert refusal in ({**OVER_BUDGET, "rid": 0}, {**OVER_BUDGET, "rid": 1})
        stalled.close()


def test_a_large_request_to_an_idle_instance_is_counted_once(home, credentials):
    """The body of a request was still counted while its module reserved the parsed request too,
    so that a request of a third of the budget was refused while a few MiB were kept elsewhere."""
    configure(memoryBudget="64")
    with Agent(credentials, PROBE_AGENT) as probe:
        other = Page(probe, referrer="https://other.example/").open()
        assert other.send("Probe", "queuedBytes", {"size": 12 * MiB})["code"] == QUEUED
        time.sleep(0.5)  # Its result is kept.
        page = Page(probe).open()
        text = "x" * (24 * MiB)  # Its body is some 34 MiB.
        reply = page.send("Probe", "echo", {"text": text})
        assert reply["code"] == 0 and reply["data"] == {"text": text}


def test_a_large_request_costs_a_few_times_its_size(home, credentials):
    """A base64EncodeData of 127 MiB once took the agent to 804 MiB: its bytes were copied from the
    body to the reply six times over, and its product stayed with the instance's thread."""
    with Agent(credentials) as agent:
        page = Page(agent).open()
        data = "x" * (48 * MiB)
        request = {"module": "QMToolkit", "cmd": "base64EncodeData", "sid": page.sid, "rid": 1,
                   "data": page.to_agent.encrypt(json.dumps({"data": data}).encode())}
        body = urlencode({"data": json.dumps(request)})
        at_rest = high_water(agent)
        page.connection.request("POST", "/", body, page.headers)
        reply = json.load(page.connection.getresponse())
        answer = json.loads(page.from_agent.decrypt(reply["data"]["data"]))
        assert answer == {"code": 0, "data": base64.b64encode(data.encode()).decode()}
        grown = high_water(agent) - at_rest
        print(f"body {len(body) / MiB:.0f} MiB, peak {grown / MiB:.0f} MiB above rest")
        assert grown < 3.5 * len(body), grown // MiB

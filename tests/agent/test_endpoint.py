"""HTTP and TLS, as curl and as ill-behaved clients see them."""

import contextlib
import json
import os
import socket
import ssl
import struct
import subprocess
import time
from pathlib import Path
from urllib.parse import urlencode

import pytest

from support.agent import Page, data_folder

VERSION_QUERY = '{"cmd":"x.jxGetVersion"}'
NO_COMMAND = '{"code":3,"errorMessage":"Module 또는 Cmd 파라미터가 없음.","rid":%d}'
CORS = ["Access-Control-Allow-Origin: *",
        "Access-Control-Allow-Headers: origin, x-requested-with, content-type, accept"]
CHUNKED = "Transfer-Encoding: chunked"
JSON_HEAD = ["HTTP/1.1 200 OK", *CORS, "Content-Type: application/json", CHUNKED]


def curl(agent, path, *options, trust=None):
    """The lines of the reply's head, and its body."""
    output = subprocess.check_output(["curl", "-sSi", "--cacert", trust or agent.root, *options,
                                      agent.url + path])
    head, body = output.decode().split("\r\n\r\n", 1)
    return head.split("\r\n"), body


def tls_socket(agent):
    plain = socket.create_connection(("127.0.0.1", agent.port), timeout=50)
    return agent.tls.wrap_socket(plain, server_hostname="localhost")


def exchange(agent, request):
    """All that the agent sends until it closes the connection."""
    reply = b""
    with tls_socket(agent) as connection, contextlib.suppress(ConnectionError, ssl.SSLError):
        connection.sendall(request)
        while part := connection.recv(65536):
            reply += part
    return reply


def serves(agent):
    return Page(agent).post(VERSION_QUERY)["code"] == 0


def test_the_root_from_cacert_is_all_that_a_client_must_trust(agent, home):
    head, root = curl(agent, "/CACERT", "--insecure")
    assert head == ["HTTP/1.1 200 OK", CORS[0], "Content-Type: application/x-x509-ca-cert", CHUNKED]
    assert curl(agent, "/cacert.cer")[1] == root == agent.root.read_text()
    (home / "root.pem").write_text(root)

    head, body = curl(agent, "/", "--data-urlencode", "data=" + VERSION_QUERY, trust="root.pem")
    reply = json.loads(body)
    assert head == JSON_HEAD
    assert list(reply) == ["code", "data", "errorMessage", "rid"]
    assert list(reply["data"]) == ["axqmclientx", "jx", "qmtoolkit", "qmxmltoolkit", "tarnhop"]
    assert (reply["data"]["jx"], reply["data"]["tarnhop"]) == ("1,0,1,5", "0,0,0,0")


def test_the_version_record_names_the_version_of_a_registered_server(agent):
    (data_folder() / "registry.ini").write_text(
        "[Software\\Classes\\CLSID\\{4143CA92-4C48-431B-A583-782128987B53}\\LocalServer32]\n"
        f"@={agent.process.args[0]}\n")
    assert Page(agent).post(VERSION_QUERY)["data"]["tarnhop"] == "1,0,1,5"


def test_reply_forms(agent):
    assert curl(agent, "/cacert.pem") == (JSON_HEAD, NO_COMMAND % 0)
    assert curl(agent, "/?callback=a.b", "-d", 'data={"rid":"17"}') == (
        JSON_HEAD, f"a.b({NO_COMMAND % 17})")

    head, body = curl(agent, "/?callback=ignored", "-d", 'data={"rtype":"IFRAME"}')
    assert head[1:] == [*CORS, "X-XSS-Protection: 0", "Content-Type: text/html; charset=UTF-8",
                        CHUNKED]
    message = json.dumps(NO_COMMAND % 0, ensure_ascii=False)
    assert body == f'<script>window.parent.postMessage({message},"*");</script>'


def test_an_echoed_text_cannot_end_the_iframe_script(agent):
    page = Page(agent)
    page.sid = '</script>"\\'
    request = {"sid": page.open().sid, "cmd": "invoke", "rtype": "iframe"}
    body = curl(agent, "/sc", "--data-urlencode", "data=" + json.dumps(request))[1]
    assert body.count("</script>") == 1
    message = json.loads(body[body.index("(") + 1:body.rindex(',"*"')])
    assert json.loads(message)["data"] == {"data": "", "sid": page.sid}


def test_preflight(agent):
    asked = "Access-Control-Request-Headers: X-Custom , Content-Type"
    assert curl(agent, "/wait", "-X", "options", "-H", asked) == ([
        "HTTP/1.1 200 OK", CORS[0], CORS[1] + ", X-Custom", "Content-Type: application/json",
        "Allow: GET,POST", "Server: JXQMServer-1,0,1,5", CHUNKED], "")


def test_redirect_goes_anywhere_but_writes_no_headers_for_the_caller(agent):
    assert curl(agent, "/Redirect?url=https%3A//a.example/%3Fq%3D1") == (
        ["HTTP/1.1 302 Found", "Location: https://a.example/?q=1", CHUNKED], "")
    for url in ("", "x%0D%0ASet-Cookie:a=b", "x%00"):
        assert curl(agent, "/redirect?url=" + url) == (JSON_HEAD, NO_COMMAND % 0)


def test_wait_answers_after_ten_seconds_and_holds_up_nobody(agent):
    waiting = agent.connect()
    start = time.monotonic()
    waiting.request("GET", "/wait")
    assert serves(agent)
    assert waiting.getresponse().read() == b"haha"
    assert time.monotonic() - start >= 10


def test_tls_below_1_2_is_refused(agent):
    def connects(version):
        command = ["openssl", "s_client", "-connect", f"127.0.0.1:{agent.port}", version,
                   "-cipher", "ALL:@SECLEVEL=0"]
        return subprocess.run(command, input=b"", capture_output=True).returncode == 0

    assert [connects(v) for v in ("-tls1_1", "-tls1_2", "-tls1_3")] == [False, True, True]


def test_plain_http_is_told_to_use_https_and_runs_nothing(agent):
    command = ["curl", "-sS", "-o", "/dev/stdout", "-w", "%{http_code}",
               f"http://127.0.0.1:{agent.port}/", "--data-urlencode", "data=" + VERSION_QUERY]
    for _ in range(3):  # A reply that a reset destroyed would turn up as a failure of curl.
        assert subprocess.check_output(command) == b"This agent speaks HTTPS only.\n400"
    assert serves(agent)


@pytest.mark.parametrize("request_bytes, status", [
    (b"\x00\xff nonsense\r\n\r\n", b"400"),
    (b"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", b"400"),
    (b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", b"400"),
    (b"POST / HTTP/1.1\r\nContent-Length: 134217729\r\n\r\n", b"413"),
    (b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n8000001\r\n", b"413"),
    (b"GET / HTTP/1.1\r\nReferer: " + b"x" * 70_000 + b"\r\n\r\n", b""),
    (b"GET /" + b"x" * 3_000_000, b""),
    # A chunk's line and the trailer were once kept whole, however long, until the agent ran out
    # of memory.
    (b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + b"0" * 3_000_000, b""),
    (b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1;a=" + b"b" * 3_000_000, b""),
    (b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" +
     b"X-Trailer: b\r\n" * 300_000, b""),
], ids=["garbage", "length", "chunk", "large", "large chunk", "long header", "endless line",
        "endless chunk size", "endless chunk extension", "endless trailer"])
def test_broken_http_costs_only_its_own_connection(agent, request_bytes, status):
    reply = exchange(agent, request_bytes)
    assert reply[9:].startswith(status) and b" 200 " not in reply
    assert serves(agent)


@pytest.mark.parametrize("codings", [
    [b"chunked, identity"], [b"gzip"], [b"identity"], [b"chunked, chunked"], [b"chunked", b"gzip"],
])
def test_a_body_not_framed_by_one_last_chunked_is_refused_not_read_as_a_second_request(
        agent, codings):
    smuggled = b'GET /?data={"cmd":"x.jxGetVersion"} HTTP/1.1\r\n\r\n'
    head = b"".join(b"Transfer-Encoding: %s\r\n" % coding for coding in codings)
    reply = exchange(agent, b"POST / HTTP/1.1\r\n" + head + b"\r\n" + smuggled)
    assert reply.startswith(b"HTTP/1.1 400 ") and reply.count(b"HTTP/1.1") == 1
    assert serves(agent)


def test_old_and_pipelining_clients_get_whole_replies(agent):
    assert exchange(agent, b"GET / HTTP/1.0\r\n\r\n").endswith(
        b"json\r\n\r\n" + (NO_COMMAND % 0).encode())
    both = exchange(agent, b"HEAD / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\nConnection: close\r\n\r\n")
    assert (both.count(b" 200 OK"), both.count(b'"code"')) == (2, 1)


def read_to_close(connection):
    reply = b""
    with contextlib.suppress(ConnectionError, ssl.SSLError):
        while part := connection.recv(65536):
            reply += part
    return reply


def send_in_pieces(agent, requests, piece):
    """The handshake and the requests, each request in a TLS record, cut into TCP segments of
    `piece` bytes that arrive apart; the reply until the agent closes."""
    raw = socket.create_connection(("127.0.0.1", agent.port), timeout=50)
    raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    connection = agent.tls.wrap_bio(incoming, outgoing, server_hostname="localhost")

    def send():
        record = outgoing.read()
        for start in range(0, len(record), piece):
            raw.sendall(record[start:start + piece])
            time.sleep(0.002)

    def pump(call):
        while True:
            try:
                return call()
            except ssl.SSLWantReadError:
                send()
                if not (received := raw.recv(65536)):
                    return b""
                incoming.write(received)

    with raw:
        pump(connection.do_handshake)
        send()
        for request in requests:
            connection.write(request)
        send()
        reply = b""
        with contextlib.suppress(ssl.SSLError):
            while part := pump(lambda: connection.read(65536)):
                reply += part
        return reply


def test_a_request_in_records_of_a_byte_or_in_pieces_of_a_record_is_read_whole(agent):
    request = b"GET / HTTP/1.1\r\nConnection: close\r\n\r\n"
    expected = (NO_COMMAND % 0).encode() + b"\r\n0\r\n\r\n"
    with tls_socket(agent) as connection:
        for byte in request:
            connection.sendall(bytes([byte]))
            time.sleep(0.002)
        assert read_to_close(connection).endswith(expected)
    assert send_in_pieces(agent, [request], 7).endswith(expected)
    # Records that arrive in one segment are read from the socket at once, and the second must be
    # served from what was read ahead, with nothing more to come from the client.
    both = send_in_pieces(agent, [b"GET / HTTP/1.1\r\n\r\n", request], 1 << 20)
    assert both.count(b'"code"') == 2 and both.endswith(expected)


def test_json_nested_100000_deep_is_no_request(agent):
    for opening in ("[", '{"a":'):
        assert Page(agent).post('{"cmd":"x.jxGetVersion","a":' + opening * 100_000)["code"] == 3


def test_a_body_of_64_mib_is_served(agent, home):
    (home / "body").write_text('data={"cmd":"x.jxGetVersion","a":"%s"}' % ("x" * 2**26))
    head, rest = curl(agent, "/", "--data-binary", "@body", "-H", "Expect: 100-continue")
    assert head == ["HTTP/1.1 100 Continue"] and '"jx":"1,0,1,5"' in rest


def test_stalled_clients_lock_nobody_out(agent):
    with contextlib.ExitStack() as stack:
        first = stack.enter_context(tls_socket(agent))
        first.sendall(b"POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nda")
        assert serves(agent)
        for _ in range(300):
            stack.enter_context(socket.create_connection(("127.0.0.1", agent.port)))
        assert serves(agent)
        assert first.recv(1) == b""


def descriptors(agent):
    return len(list((Path("/proc") / str(agent.process.pid) / "fd").iterdir()))


def descriptors_at_rest(agent):
    """Those of an agent that has served a request (and so opened what it keeps open), once the
    client has gone."""
    assert serves(agent)
    time.sleep(0.5)
    return descriptors(agent)


def resident_kib(agent):
    status = (Path("/proc") / str(agent.process.pid) / "status").read_text()
    return int(status.split("VmRSS:")[1].split()[0])


def cpu_seconds(agent):
    fields = (Path("/proc") / str(agent.process.pid) / "stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def reset(connection):
    """Closes a connection with a reset, as a client that dies does."""
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    connection.close()


def large_reply_request(size):
    """A request whose JSONP reply is larger than `size`: the callback is echoed."""
    body = urlencode({"data": VERSION_QUERY, "callback": "c" * size}).encode()
    return (b"POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            b"Content-Length: %d\r\n\r\n" % len(body) + body)


def test_clients_that_hang_up_anywhere_leave_nothing_behind(agent):
    def before_tls(raw):
        raw.sendall(b"\x16\x03\x01\x02\x00\x01")  # Part of a ClientHello.

    def mid_record(raw):
        connection = agent.tls.wrap_socket(raw, server_hostname="localhost")
        record = b"\x17\x03\x03\x40\x00" + b"x" * 100  # A record of 16 KiB, cut short.
        with socket.socket(fileno=os.dup(connection.fileno())) as plain:
            plain.sendall(record)
            plain.shutdown(socket.SHUT_WR)
        return connection

    def mid_reply(raw):
        connection = agent.tls.wrap_socket(raw, server_hostname="localhost")
        connection.sendall(large_reply_request(2_000_000))
        connection.recv(100)
        return connection

    held, memory = descriptors_at_rest(agent), resident_kib(agent)
    hang_ups = [before_tls, lambda raw: agent.tls.wrap_socket(raw, server_hostname="localhost"),
                mid_record, mid_reply]
    for turn in range(1000):
        raw = socket.create_connection(("127.0.0.1", agent.port), timeout=50)
        reset(hang_ups[turn % len(hang_ups)](raw) or raw)
    assert serves(agent)
    deadline = time.monotonic() + 10  # The last hang-ups may still be on their way.
    while descriptors(agent) > held and time.monotonic() < deadline:
        time.sleep(0.1)
    assert descriptors(agent) <= held
    # A connection that outlived its socket would keep its buffers and TLS state: 16 KiB or more.
    assert resident_kib(agent) - memory < 8 * 1024


def test_a_client_that_never_reads_its_reply_holds_up_nobody_and_costs_no_time(agent):
    stuck = tls_socket(agent)
    stuck.sendall(large_reply_request(30_000_000))
    assert stuck.recv(1) == b"H"  # The reply is made; from here on the client reads no more.
    time.sleep(0.5)  # The agent writes what the sockets take, and waits.
    spent = cpu_seconds(agent)
    assert serves(agent)
    time.sleep(2)
    assert cpu_seconds(agent) - spent < 0.5
    reset(stuck)
    assert serves(agent)


def test_every_stalled_connection_is_closed_after_a_minute(agent):
    def in_tls(raw, request):
        connection = agent.tls.wrap_socket(raw, server_hostname="localhost")
        connection.sendall(request)
        return connection

    def idle(raw):
        connection = in_tls(raw, b"GET / HTTP/1.1\r\n\r\n")
        reply = b""
        while not reply.endswith(b"\r\n0\r\n\r\n"):
            reply += connection.recv(65536)
        return connection

    def never_reading(raw):
        connection = in_tls(raw, large_reply_request(30_000_000))
        assert connection.recv(1) == b"H"
        return connection

    stalls = [lambda raw: raw.sendall(b"\x16\x03\x01\x02\x00\x01") or raw,
              lambda raw: in_tls(raw, b"GET / HTTP/1.1\r\n"),
              lambda raw: in_tls(raw, b"POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nda"),
              idle, never_reading]
    held = descriptors_at_rest(agent)
    start = time.monotonic()
    with contextlib.ExitStack() as stack:
        clients = [stack.enter_context(stall(socket.create_connection(
            ("127.0.0.1", agent.port), timeout=50))) for stall in stalls]
        ready = time.monotonic()  # The last of them has made progress until now.
        time.sleep(50 - (time.monotonic() - start))
        assert descriptors(agent) >= held + len(stalls)
        time.sleep(66 - (time.monotonic() - ready))
        assert descriptors(agent) <= held
        for client in clients:
            assert len(read_to_close(client)) < 20_000_000

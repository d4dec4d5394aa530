"""What a request costs the agent against nginx on loopback, and what the agent costs at rest.

nginx speaks with the agent's own certificate and chain, the same protocol versions, ciphers,
session cache and keep-alive, and answers every request with a small static text. Requests go to
both on kept-alive connections in blocks of 500, the blocks taking turns, so that other load on
the machine weighs on both alike while neither side's caches are emptied by the other's after
every request. Throughput is that of 16 clients, made by wrk, against the agent and against nginx
with one worker process. The start is the time from starting the agent's program, in a home of
its own and the bench's environment as `./run agent` gives it, to its first answer on loopback: a
TLS handshake and the page script's first call; nginx's the same from starting nginx, the two
taking turns."""

import json
import os
import re
import secrets
import socket
import ssl
import statistics
import subprocess
import time
from pathlib import Path
from urllib.parse import urlencode

from cryptography.hazmat.primitives.serialization import Encoding, NoEncryption, PrivateFormat
from cryptography.hazmat.primitives.serialization import pkcs12

from support import free_port, wait_for
from support.agent import (AGENT, PROBE_AGENT, SETUP, Agent, Page, configure, data_folder,
                           make_credentials)

ROUNDS = 3000
BLOCK = 500
REST_SECONDS = 5
CLIENTS = 16
LOAD_SECONDS = 4
LOAD_RUNS = 3
STARTS = 15
# What nginx answers: about as long as the agent's answer to an invoke.
STATIC_ANSWER = '{"code":0,"data":{"data":"' + "A" * 108 + '","sid":"0123456789abcdef"}}'


def report(figure, ours, unit, target, peer="", theirs=0, relation="<="):
    print(figure, ours, peer, theirs, unit, relation, target, sep="\t", flush=True)


def chunked_end(reply):
    return reply.endswith(b"0\r\n\r\n")


def round_trip(connection, request, complete=chunked_end):
    """Microseconds, on the bare socket so that the client adds next to nothing. `complete` tells
    from the bytes received so far whether the reply is whole."""
    start = time.perf_counter()
    connection.sendall(request)
    reply = connection.recv(65536)
    while not complete(reply):
        reply += connection.recv(65536)
    return (time.perf_counter() - start) * 1e6


def stopped(process):
    process.terminate()
    process.wait(30)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


class Nginx:
    """nginx in the bench's home with the agent's TLS certificate, key and chain."""

    CONFIG = """
daemon off;
worker_processes 1;
pid {home}/nginx.pid;
error_log stderr error;
events {{ worker_connections 1024; }}
http {{
    access_log off;
    client_body_temp_path {home}/body;
    proxy_temp_path {home}/proxy;
    fastcgi_temp_path {home}/fastcgi;
    uwsgi_temp_path {home}/uwsgi;
    scgi_temp_path {home}/scgi;
    keepalive_timeout 60s;
    keepalive_requests 1000000;
    server {{
        listen 127.0.0.1:{port} ssl;
        ssl_certificate {home}/chain.pem;
        ssl_certificate_key {home}/key.pem;
        ssl_protocols TLSv1.2 TLSv1.3;
        ssl_ciphers DEFAULT;
        ssl_prefer_server_ciphers off;
        ssl_session_cache builtin;
        ssl_session_tickets on;
        tcp_nodelay on;
        location / {{
            default_type application/json;
            return 200 '{answer}';
        }}
    }}
}}
"""

    def __init__(self, credentials, password, name="nginx"):
        self.home = Path(os.environ["ZEVRA_HOME"]) / name
        self.home.mkdir()
        key, certificate, chain = pkcs12.load_key_and_certificates(
            (credentials / "jxQMServer.p12").read_bytes(), password.encode())
        (self.home / "key.pem").write_bytes(
            key.private_bytes(Encoding.PEM, PrivateFormat.PKCS8, NoEncryption()))
        (self.home / "chain.pem").write_bytes(
            b"".join(c.public_bytes(Encoding.PEM) for c in [certificate, *chain]))
        self.port = free_port()
        (self.home / "nginx.conf").write_text(
            self.CONFIG.format(home=self.home, port=self.port, answer=STATIC_ANSWER))
        self.start()
        wait_for(lambda: self.answers())

    def start(self):
        self.process = subprocess.Popen(
            ["nginx", "-p", self.home, "-c", self.home / "nginx.conf", "-e", "stderr"])
        return self.process

    def stop(self):
        stopped(self.process)

    def answers(self):
        try:
            self.connect().close()
            return True
        except OSError:
            return False

    def connect(self):
        context = ssl.create_default_context()
        context.check_hostname, context.verify_mode = False, ssl.CERT_NONE
        return context.wrap_socket(socket.create_connection(("127.0.0.1", self.port)))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


class NginxConnection:
    """One kept-alive connection to nginx, which learns the length of its answer once."""

    def __init__(self, nginx, request):
        self.socket = nginx.connect()
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.socket.sendall(request)
        reply = b""
        while b"\r\n\r\n" not in reply or len(reply) < self.expected(reply):
            reply += self.socket.recv(65536)
        self.length = len(reply)

    @staticmethod
    def expected(reply):
        header, _, _ = reply.partition(b"\r\n\r\n")
        length = int(re.search(rb"(?i)content-length: *(\d+)", header)[1])
        return len(header) + 4 + length

    def round_trip(self, request):
        return round_trip(self.socket, request, lambda reply: len(reply) >= self.length)


def side_by_side(name, page, request, nginx, target):
    """Blocks of requests to the agent and to nginx in turn; rows for p50 and p99."""
    peer = NginxConnection(nginx, request)
    cipher = page.connection.sock.cipher(), peer.socket.cipher()
    assert cipher[0] == cipher[1], f"the agent and nginx negotiate {cipher}"
    ours, theirs = [], []
    for _ in range(ROUNDS // BLOCK):
        ours.extend(round_trip(page.connection.sock, request) for _ in range(BLOCK))
        theirs.extend(peer.round_trip(request) for _ in range(BLOCK))
    peer.socket.close()
    for label, share in (("p50", 0.5), ("p99", 0.99)):
        report(f"{name}, {label}", percentile(ours, share), "µs", target, f"nginx {label}",
               percentile(theirs, share))


def http_post(path, body):
    return (f"POST {path} HTTP/1.1\r\nHost: localhost\r\nContent-Length: {len(body)}\r\n"
            f"\r\n{body}").encode()


def invoke_body(page):
    return urlencode({"data": json.dumps({"sid": page.sid, "cmd": "invoke",
                                          "data": {"data": "x" * 64}})})


def measure_requests(agent, nginx):
    page = Page(agent).open()
    page.channel("invoke", data="warm-up")
    side_by_side("Agent: enciphered invoke", page, http_post("/sc", invoke_body(page)), nginx,
                 1.25)


def hash_body(page):
    page.call("QMToolkit", "hashData", {"algorithm": "SHA256", "data": "warm-up"})
    parameters = json.dumps({"algorithm": "SHA256", "data": "x" * 64}).encode()
    return urlencode({"data": json.dumps({
        "module": "QMToolkit", "cmd": "hashData", "sid": page.sid, "rid": 1,
        "data": page.to_agent.encrypt(parameters)})})


def measure_hash(agent, nginx):
    """A command answered at once, through the secure channel and the toolkit component."""
    page = Page(agent).open()
    side_by_side("Toolkit: enciphered hashData", page, http_post("/", hash_body(page)), nginx, 1.5)


WRK_SCRIPT = """
local bodies = {%s}
local count = 0
request = function()
    count = count + 1
    return wrk.format("POST", "%s", {["Host"] = "localhost"}, bodies[count %% #bodies + 1])
end
"""


def requests_per_second(port, script, path="/sc"):
    output = subprocess.run(
        ["wrk", "-t4", f"-c{CLIENTS}", f"-d{LOAD_SECONDS}s", "-s", script,
         f"https://127.0.0.1:{port}{path}"], capture_output=True, text=True, check=True).stdout
    assert "Non-2xx" not in output and "Socket errors" not in output, output
    return float(re.search(r"Requests/sec:\s*([\d.]+)", output)[1])


def load(agent, nginx, name, path, bodies):
    """Requests of 16 pages per second, the agent's and nginx's medians."""
    script = Path(os.environ["ZEVRA_HOME"]) / f"{name}.lua"
    script.write_text(WRK_SCRIPT % (", ".join(json.dumps(body) for body in bodies), path))
    ours, theirs = [], []
    for _ in range(LOAD_RUNS):
        ours.append(requests_per_second(agent.port, script, path))
        theirs.append(requests_per_second(nginx.port, script, path))
    return statistics.median(ours), statistics.median(theirs)


def measure_throughput(agent, nginx):
    """16 pages, one connection each, send invokes as fast as they are answered."""
    pages = [Page(agent).open() for _ in range(CLIENTS)]
    for page in pages:
        assert page.channel("invoke", data="warm-up")["code"] == 0
    ours, theirs = load(agent, nginx, "invoke", "/sc", [invoke_body(p) for p in pages])
    report(f"Agent: enciphered invokes of {CLIENTS} clients", ours, "/s", 40000, relation=">=")
    report(f"Agent: enciphered invokes of {CLIENTS} clients", ours, "/s", 0.8,
           "nginx, one worker", theirs, ">=")


def measure_hash_throughput(agent, nginx):
    """16 pages, one connection each, send hashData as fast as it is answered: each command passes
    through the serving thread and the page's module instance."""
    pages = [Page(agent).open() for _ in range(CLIENTS)]
    ours, theirs = load(agent, nginx, "hash", "/", [hash_body(p) for p in pages])
    report(f"Toolkit: enciphered hashData of {CLIENTS} clients", ours, "/s", 0.7,
           "nginx, one worker", theirs, ">=")


def whole_reply(reply):
    """Whether an answer's bytes are all there, by its length or its last chunk."""
    header, separator, body = reply.partition(b"\r\n\r\n")
    if not separator:
        return False
    length = re.search(rb"(?i)\r\ncontent-length: *(\d+)", header)
    return len(body) >= int(length[1]) if length else chunked_end(body)


def first_answer(port, client, request, start):
    """Milliseconds from `start()` to the whole answer of the first request that reaches `port`,
    which is polled until something listens there; and the process."""
    began = time.perf_counter()
    process = start()
    while True:
        try:
            connection = socket.create_connection(("127.0.0.1", port))
            break
        except ConnectionRefusedError:
            assert process.poll() is None, f"{process.args[0]} ended with {process.returncode}"
            assert time.perf_counter() - began < 30, f"nothing listens on port {port}"
            time.sleep(0.0002)
    with client.wrap_socket(connection) as tls:
        tls.sendall(request)
        reply = tls.recv(65536)
        while not whole_reply(reply):
            reply += tls.recv(65536)
    took = (time.perf_counter() - began) * 1e3
    assert reply.startswith(b"HTTP/1.1 200 "), reply
    return took, process


def measure_start():
    """Starts of an agent in a home of its own, made as `./run agent` makes it, against starts of
    nginx with its certificate and key, taking turns."""
    home = Path(os.environ["ZEVRA_HOME"]) / "start"
    password = secrets.token_hex(16)
    port = free_port()
    configure(home, tlsPassword=password, port=port)
    environment = dict(os.environ, ZEVRA_HOME=str(home))
    subprocess.run([SETUP], check=True, stdout=subprocess.DEVNULL, env=environment)
    nginx = Nginx(data_folder(home), password, "start-nginx")
    nginx.stop()
    client = ssl.create_default_context()
    client.check_hostname, client.verify_mode = False, ssl.CERT_NONE
    # The page script's first call.
    first_call = json.dumps({"module": "jx", "cmd": "jxGetVersion"})
    request = http_post("/", urlencode({"data": first_call}))

    def agent():
        return subprocess.Popen([AGENT], env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL)

    ours, theirs = [], []
    for _ in range(STARTS):
        took, process = first_answer(port, client, request, agent)
        stopped(process)
        ours.append(took)
        took, _ = first_answer(nginx.port, client, request, nginx.start)
        nginx.stop()
        theirs.append(took)
    report("Agent: from its start to its first answer", statistics.median(ours), "ms", 1.25,
           "nginx, from its start", statistics.median(theirs))


def resident_mib(agent):
    pages = int(Path(f"/proc/{agent.process.pid}/statm").read_text().split()[1])
    return pages * os.sysconf("SC_PAGE_SIZE") / 2**20


def measure_rest(agent):
    """Before any request, as the agent waits for its first page."""
    process = Path(f"/proc/{agent.process.pid}")

    def cpu_nanoseconds():
        return sum(int(f.read_text().split()[0]) for f in process.glob("task/*/schedstat"))

    time.sleep(0.5)
    before = cpu_nanoseconds()
    time.sleep(REST_SECONDS)
    report("Agent: CPU at rest", (cpu_nanoseconds() - before) / 1e7 / REST_SECONDS, "%", 0.01)
    report("Agent: memory at rest, before any request", resident_mib(agent), "MiB", 60)


def measure_queue(agent):
    page = Page(agent).open()

    def delay():
        sent = time.monotonic_ns()
        return (page.call("Probe", "queuedTime")["data"] - sent) / 1e6

    report("Agent: from sending a queued command to its start",
           statistics.median(delay() for _ in range(200)), "ms", 2)


def main():
    measure_start()
    password = secrets.token_hex(16)
    configure(tlsPassword=password)
    credentials = make_credentials(Path(os.environ["ZEVRA_HOME"]) / "credentials")
    with Nginx(credentials, password) as nginx, Agent(credentials) as agent:
        measure_rest(agent)
        measure_requests(agent, nginx)
        measure_hash(agent, nginx)
        measure_throughput(agent, nginx)
        measure_hash_throughput(agent, nginx)
        report("Agent: memory after these requests", resident_mib(agent), "MiB", 60)
    with Agent(credentials, PROBE_AGENT) as agent:
        measure_queue(agent)


if __name__ == "__main__":
    main()

"""The authority's two listeners, CMP over TCP and everything over HTTP, with their wire faults."""

import base64
import dataclasses
import http.server
import socketserver
import struct
import threading
import time
import urllib.parse

from .directory import HOST

MAX_REQUEST = 1 << 20
HUGE = 0xFFFFFFFF
GARBAGE = bytes(range(200, 256))
MESSAGE, REFUSAL = b"\0", b"\6"
CMP_PATHS = ["genm", "ir", "kur", "rr", "krr", "conf"]
SLOW_SECONDS = 2


@dataclasses.dataclass
class Page:
    body: bytes
    fault: str = None
    content_type: str = "application/octet-stream"
    status: int = 200
    cookie: str = None  # Set on the client.


def _send(handler, announce, body, fault):
    """Sends announce(length) and the body, or misbehaves. False when the connection is spent."""
    if fault == "slow":
        time.sleep(SLOW_SECONDS)
    if fault == "stall":
        handler.rfile.read()
    elif fault == "huge":
        handler.wfile.write(announce(HUGE) + body[:8])
    elif fault == "cut":
        handler.wfile.write(announce(len(body)) + body[:len(body) // 2])
    elif fault != "close":
        handler.wfile.write(announce(len(body)) + body)
        return True
    return False


def _typed_payload(answer):
    payload = GARBAGE if answer.fault == "garbage" else answer.payload
    return (REFUSAL if answer.refused else MESSAGE) + payload


class TcpHandler(socketserver.StreamRequestHandler):
    """Frames of a 32-bit length, a type byte and a message."""

    def handle(self):
        with self.server.services.open_exchange():
            while (frame := self._read_frame()) and self._answer(frame[1:]):
                pass

    def _read_frame(self):
        length = int.from_bytes(self.rfile.read(4), "big")
        return self.rfile.read(length) if length <= MAX_REQUEST else None

    def _answer(self, der):
        answer = self.server.services.cmp(der, "tcp")
        if answer.silent:
            return True
        kept = _send(self, struct.Struct(">I").pack, _typed_payload(answer), answer.fault)
        self.server.services.sent(answer)
        return kept


class HttpHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self._respond(self.server.services.page(self.path, None))

    def do_POST(self):
        body = self.rfile.read(min(int(self.headers["Content-Length"]), MAX_REQUEST))
        if self.path[1:] in CMP_PATHS:
            page, answer = self._cmp_form(body)
            self._respond(page)
            self.server.services.sent(answer)
        elif self.path == "/auth/login_check":
            self._respond(self.server.services.login(body))
        elif self.path == "/cmp":
            self._respond(self._cmp_message(body))
        else:
            self._respond(self.server.services.page(self.path, body))

    def log_message(self, *arguments):
        pass

    def _cmp_form(self, body):
        """The certificate manager's form: INDEX joins an exchange, BODY is a typed message."""
        form = dict(urllib.parse.parse_qsl(body.decode(), strict_parsing=True))
        typed = base64.b64decode(form["BODY"], validate=True)
        answer = self.server.services.cmp(typed[1:], "http", index=form["INDEX"])
        code, payload = "0000", _typed_payload(answer)
        if answer.fault == "failure-code" or answer.step != self.path[1:]:
            code, payload = "0102", answer.payload if answer.refused else b"wrong path"
        text = urllib.parse.quote(base64.b64encode(payload), safe="")
        return Page(f"CODE={code}&BODY={text}".encode(), answer.fault, "text/plain"), answer

    def _cmp_message(self, body):
        """The toolkit's form: a bare message, once the client has logged in."""
        if not self.server.services.logged_in(self.headers.get("Cookie", "")):
            return Page(b"<html>Log in first</html>", None, "text/html", status=403)
        answer = self.server.services.cmp(body, "http")
        if answer.refused:
            return Page(answer.payload, answer.fault, "text/plain", status=500)
        return Page(answer.payload, answer.fault, "application/pkixcmp")

    def _respond(self, page):
        cookie = f"Set-Cookie: {page.cookie}; Path=/\r\n" if page.cookie else ""

        def announce(length):
            return (f"HTTP/1.0 {page.status} {self.responses[page.status][0]}\r\n"
                    f"Content-Type: {page.content_type}\r\nContent-Length: {length}\r\n"
                    f"{cookie}\r\n").encode()

        _send(self, announce, GARBAGE if page.fault == "garbage" else page.body, page.fault)


class Listener(socketserver.ThreadingTCPServer):
    """Holds a free loopback port from the start, and answers once it has its services."""

    daemon_threads = True
    request_queue_size = 64

    def __init__(self, handler):
        super().__init__((HOST, 0), handler)
        self.port = self.server_address[1]
        self.services = None

    def serve(self, services):
        self.services = services
        threading.Thread(target=self.serve_forever, args=[0.05], daemon=True).start()

    def close(self):
        if self.services:
            self.shutdown()
        self.server_close()

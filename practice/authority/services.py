"""Hands the listeners' requests, one at a time, to the part that answers them."""

import contextlib
import secrets
import threading
import time
import urllib.parse

from .cmp import CmpService
from .faults import Faults
from .issuer import days_from_now
from .responders import OcspResponder, TimeStampServer
from .servers import Page

SETTLE_SECONDS = 20


class Services:
    def __init__(self, hierarchy, registrar, folder):
        self.lock = threading.Condition()
        self.faults = Faults()
        self.requests = []
        self.fee_paid = True
        self.clock_offset = 0
        self.ocsp = OcspResponder(hierarchy, folder / "ocsp")
        self._hierarchy = hierarchy
        self._cmp = CmpService(hierarchy, registrar, self.faults)
        self._time_stamps = TimeStampServer(hierarchy, registrar.issuer, folder / "tsa")
        self._open_exchanges = 0
        self._sessions = set()

    @contextlib.contextmanager
    def open_exchange(self):
        with self.lock:
            self._open_exchanges += 1
        try:
            yield
        finally:
            with self.lock:
                self._open_exchanges -= 1
                self.lock.notify_all()

    @contextlib.contextmanager
    def settled(self):
        """Holds the lock once the TCP exchanges are over: no client awaits its confirmation."""
        with self.lock:
            self.lock.wait_for(lambda: self._open_exchanges == 0, SETTLE_SECONDS)
            yield

    def cmp(self, der, transport, index=None):
        with self.lock:
            answer = self._cmp.answer(der)
            self.requests.append({
                "step": answer.step, "transport": transport, "index": index, "body": der,
                "answer": answer.payload})
            self.lock.notify_all()
            return answer

    def sent(self, answer):
        """The answer has left: the time from which its confirmation is awaited."""
        with self.lock:
            if answer.exchange is not None:
                answer.exchange.answered_at = time.monotonic()

    def wait_for_request(self, step, seconds):
        """Whether a request of the step came, since the requests were last taken, in time."""
        with self.lock:
            return self.lock.wait_for(
                lambda: any(request["step"] == step for request in self.requests), seconds)

    def login(self, body):
        """A form of a user name and a password, any but empty ones, opens a session."""
        form = dict(urllib.parse.parse_qsl((body or b"").decode("latin-1")))
        with self.lock:
            self.requests.append({"step": "login", "transport": "http", "body": body})
            if not (form.get("username") and form.get("password")):
                return Page(b"<html>Login failed</html>", None, "text/html", status=401)
            session = secrets.token_hex(16)
            self._sessions.add(session)
            return Page(b"<html>Welcome</html>", None, "text/html", cookie=f"SESSION={session}")

    def logged_in(self, cookies):
        pairs = (part.strip().partition("=") for part in cookies.split(";"))
        with self.lock:
            return any(name == "SESSION" and value in self._sessions for name, _, value in pairs)

    def page(self, path, body):
        """The body is None for a GET."""
        steps = {"ocsp": "ocsp", "TSAReq": "tsa", "pay": "pay", "time": "time"}
        first, _, rest = path[1:].partition("/")
        step = steps.get(first, "file")
        with self.lock:
            fault = self.faults.take(step)
            page = getattr(self, f"_{step}")(rest if step == "ocsp" else path, body, fault)
            self.requests.append({
                "step": step, "transport": "http", "path": path, "body": body,
                "answer": page.body})
            return page

    def _file(self, path, body, fault):
        if path not in self._hierarchy.files:
            return Page(b"<html>Not found</html>", fault, "text/html", status=404)
        return Page(self._hierarchy.files[path], fault)

    def _ocsp(self, label, body, fault):
        answer = self.ocsp.answer(self._hierarchy.issuers[label or "ca"], body, fault)
        return Page(answer, fault, "application/ocsp-response")

    def _tsa(self, path, body, fault):
        return Page(self._time_stamps.answer(body, fault), fault, "application/timestamp-reply")

    def _pay(self, path, body, fault):
        """Whether the renewal fee of the certificate in the form was paid."""
        form = dict(urllib.parse.parse_qsl((body or b"").decode("latin-1")))
        complete = "Serial" in form and ("DNData" in form or "Data" in form)
        return Page(b"T\r\n" if complete and self.fee_paid else b"F\r\n", fault, "text/plain")

    def _time(self, path, body, fault):
        now = days_from_now(self.clock_offset / (24 * 60 * 60))
        return Page(f"{now:%Y%m%d%H%M%S}\r\n".encode(), fault, "text/plain")

"""Chromium with TLS verification on, and a web server for the pages that it is to open."""

import contextlib
import functools
import http.server
import os
import subprocess
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extra_headers = {}

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *_):
        pass


@contextlib.contextmanager
def serve_folder(folder, headers=None):
    """Gives the folder's address on localhost, which browsers count as a secure context. Every
    reply carries the headers given."""
    handler = functools.partial(type("Handler", (QuietHandler,), {"extra_headers": headers or {}}),
                                directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
        try:
            yield f"http://localhost:{server.server_port}"
        finally:
            server.shutdown()


def profile_trusting(home, root_certificate):
    """Chromium's arguments and environment for a throwaway profile that trusts that root."""
    database = home / ".pki/nssdb"
    database.mkdir(parents=True)
    certutil = ["certutil", "-d", f"sql:{database}"]
    subprocess.run([*certutil, "-N", "--empty-password"], check=True)
    subprocess.run([*certutil, "-A", "-n", "root", "-t", "C,,", "-i", root_certificate], check=True)

    arguments = [f"--user-data-dir={home / 'profile'}", "--no-first-run", "--no-proxy-server",
                 "--password-store=basic", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync"]
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium does not start as root without it.
    environment = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    # The display's key is looked for in the home, which is about to change.
    environment.setdefault("XAUTHORITY", os.path.expanduser("~/.Xauthority"))
    return arguments, dict(environment, HOME=str(home))


@contextlib.contextmanager
def chromium(home, root_certificate, headless=True):
    """A Selenium driver whose throwaway profile below `home` trusts that root."""
    arguments, environment = profile_trusting(home, root_certificate)
    options = webdriver.ChromeOptions()
    for argument in (*arguments, "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    if headless:
        options.add_argument("--headless=new")
    service = Service("/usr/bin/chromedriver", env=environment, log_path=os.devnull)
    with webdriver.Chrome(service=service, options=options) as driver:
        driver.set_script_timeout(120)
        yield driver

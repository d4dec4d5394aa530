"""Locations and small tools for the Python tests and benchmarks."""

import contextlib
import os
import socket
import subprocess
import time
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("ZEVRA_BUILD_DIR", SOURCE_DIR / "build" / "release"))
SHARED_DATA = SOURCE_DIR.parent / "shared" / "data"


def openssl(*arguments, input=None):
    """The output of an openssl command that must succeed, with the legacy algorithms on."""
    environment = dict(os.environ, OPENSSL_CONF=str(Path(__file__).with_name("openssl.cnf")))
    result = subprocess.run(["openssl", *map(str, arguments)], input=input or b"",
                            capture_output=True, env=environment)
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    return result.stdout


def free_port():
    with socket.create_server(("127.0.0.1", 0)) as probe:
        return probe.getsockname()[1]


def wait_for(condition, seconds=30):
    """The first true value of condition()."""
    deadline = time.monotonic() + seconds
    while not (value := condition()):
        assert time.monotonic() < deadline, f"still waiting after {seconds} s"
        time.sleep(0.02)
    return value


@contextlib.contextmanager
def virtual_display(managed=False):
    """Runs Xvfb on a free display, with a window manager if asked, and gives the display's name.
    The C++ screen tests start theirs the same way: tests/x_server bounds each of its waits and
    ends with a message on what did not happen."""
    command = [BUILD_DIR / "tests/x_server", *(["--managed"] if managed else [])]
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          text=True) as server:
        try:
            name = server.stdout.readline().strip()
            assert name.startswith(":"), "the virtual screen did not start (see its message above)"
            yield name
        finally:
            # It ends Xvfb and the window manager once its input closes.
            server.stdin.close()
            server.wait(30)

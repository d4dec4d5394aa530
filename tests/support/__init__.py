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
def virtual_display():
    """Runs Xvfb on a free display and gives the display's name."""
    command = ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset"]
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as server:
        try:
            yield ":" + server.stdout.readline().decode().strip()
        finally:
            server.terminate()

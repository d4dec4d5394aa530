"""The maintenance utilities in an installation of their own, beside a stand-in agent."""

import os
import shutil
import subprocess

import pytest

from support import BUILD_DIR, wait_for
from support.installation import open_folder


class Programs:
    """Processes that the test started and ends, whatever the utility did to them."""

    def __init__(self):
        self.processes = []

    def start(self, program, **options):
        process = subprocess.Popen([program], **options)
        self.processes.append(process)
        wait_for(lambda: os.path.exists(f"/proc/{process.pid}/exe") and
                 os.readlink(f"/proc/{process.pid}/exe") == str(program))
        return process

    def stop(self):
        for process in self.processes:
            process.kill()
            process.wait()


@pytest.fixture
def programs():
    started = Programs()
    yield started
    started.stop()


@pytest.fixture
def bin_folder():
    """bin/ with jxQMUtil and jxQM, a program that runs until it is ended."""
    root = open_folder("zevra-util-")
    (root / "bin").mkdir(mode=0o755)
    (root / "lib").symlink_to(BUILD_DIR / "lib")
    (root / "share").symlink_to(BUILD_DIR / "share")
    for program in ("jxQMUtil", "jxQMCertUtil"):
        shutil.copy(BUILD_DIR / "bin" / program, root / "bin")
    shutil.copy(BUILD_DIR / "tests/service_old_program", root / "bin/jxQM")
    yield root / "bin"
    shutil.rmtree(root, ignore_errors=True)

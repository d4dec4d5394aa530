"""The maintenance utilities in an installation of their own, beside a stand-in agent."""

import os
import shutil
import subprocess

import pytest

from support import BUILD_DIR, wait_for
from support.installation import open_build


class Programs:
    """Processes that the test started and ends, whatever the utility did to them."""

    def __init__(self):
        self.processes = []

    def start(self, program, *arguments, **options):
        process = subprocess.Popen([program, *arguments], **options)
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
    root = open_build("zevra-util-", ["jxQMUtil", "jxQMCertUtil"])
    shutil.copy(BUILD_DIR / "tests/service_old_program", root / "bin/jxQM")
    yield root / "bin"
    shutil.rmtree(root, ignore_errors=True)

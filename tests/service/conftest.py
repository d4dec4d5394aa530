"""A user for the service to start programs as, and an installation of the service."""

import os
import pwd
import shutil
import subprocess

import pytest

from support import BUILD_DIR
from support.installation import Installation, Signer, open_folder

USER = "zevrasvc"


def needs_root():
    if os.geteuid() != 0:
        pytest.skip("needs root: the service starts programs as another user")


@pytest.fixture(scope="session")
def test_user():
    needs_root()
    home = open_folder("zevrasvc-home-")
    subprocess.run(["userdel", USER], capture_output=True)
    subprocess.run(["useradd", "-M", "-d", home, "-s", "/bin/sh", USER], check=True)
    account = pwd.getpwnam(USER)
    os.chown(home, account.pw_uid, account.pw_gid)
    subprocess.run([BUILD_DIR / "bin/jxQMSetup"], check=True, capture_output=True,
                   user=account.pw_uid, group=account.pw_gid, extra_groups=[],
                   env={"HOME": str(home), "PATH": os.environ["PATH"]}, cwd=home)
    (home / ".local/share/zevra/zevra.conf").write_text("[agent]\nport=0\n")
    yield account
    subprocess.run(["userdel", USER], capture_output=True)
    shutil.rmtree(home, ignore_errors=True)


@pytest.fixture
def signer(tmp_path):
    return Signer(tmp_path / "signer")


@pytest.fixture
def installation(home, signer):
    needs_root()
    made = Installation(home, signer)
    yield made
    made.remove()

"""A program signer and an installation of the service in a folder that other users can enter."""

import hashlib
import os
import pwd
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from support import BUILD_DIR, openssl


def needs_root():
    if os.geteuid() != 0:
        pytest.skip("needs root: it acts for another user")


def open_folder(prefix):
    """A folder that another user can enter, unlike pytest's own."""
    folder = Path(tempfile.mkdtemp(prefix=prefix, dir="/tmp"))
    folder.chmod(0o755)
    return folder


def open_build(prefix, programs):
    """An open folder with the build's `programs` in bin/ and copies of its lib/ and share/. The
    programs run as another user, and a checkout in root's home is closed to other users."""
    root = open_folder(prefix)
    (root / "bin").mkdir()
    root.joinpath("bin").chmod(0o755)
    for name in ("lib", "share"):
        shutil.copytree(BUILD_DIR / name, root / name, symlinks=True)
    for program in programs:
        shutil.copy(BUILD_DIR / "bin" / program, root / "bin")
    return root


class Signer:
    """A program signer below a root of its own, or with `alone` a self-signed one, as machine
    set-up makes."""

    def __init__(self, folder, alone=False):
        folder.mkdir(exist_ok=True)
        self.key, self.certificate = folder / "signer.key", folder / "signer.pem"
        if alone:
            openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", self.key, "-out", self.certificate, "-days", "30",
                    "-subj", "/CN=Program signer", "-addext", "keyUsage=critical,digitalSignature",
                    "-addext", "extendedKeyUsage=codeSigning")
            self.root = self.certificate
        else:
            self.root = folder / "root.pem"
            root_key = folder / "root.key"
            openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", root_key, "-out", self.root, "-subj", "/CN=Program root",
                    "-days", "30", "-addext", "basicConstraints=critical,CA:TRUE")
            request = folder / "signer.csr"
            openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", self.key, "-out", request, "-subj", "/CN=Program signer")
            openssl("x509", "-req", "-in", request, "-CA", self.root, "-CAkey", root_key,
                    "-CAcreateserial", "-out", self.certificate, "-days", "30")
        der = openssl("x509", "-in", self.certificate, "-outform", "DER")
        self.thumbprint = hashlib.sha1(der).hexdigest().upper()

    def sign(self, program):
        openssl("cms", "-sign", "-binary", "-in", program, "-signer", self.certificate,
                "-inkey", self.key, "-outform", "DER", "-out", f"{program}.p7s")


class Installation:
    """bin/ with the service and a signed agent, beside the build's lib and share."""

    def __init__(self, home, signer):
        self.home = home
        self.root = open_build("zevrasvc-inst-", ["jxQMSvc"])
        self.service = self.root / "bin/jxQMSvc"
        self.agent = self.root / "bin/jxQM"
        self.put_agent(BUILD_DIR / "bin/jxQM", signer)
        self.login_file = home / "login"
        self.control_log = home / "asked"
        control = home / "systemctl"
        control.write_text(f'#!/bin/sh\necho "$@" >>{self.control_log}\n'
                           'case "$1" in show) echo "${STATE:-inactive}";; esac\n')
        control.chmod(0o755)
        self.unit_folder = home / "units"
        self.unit_folder.mkdir()
        self.settings = home / "etc/zevra/zevra.conf"
        self.settings.parent.mkdir(parents=True)
        self.configure(signer)

    def configure(self, signer, thumbprints=None):
        self.settings.write_text(
            "[service]\n"
            f"loginSource={self.login_file}\n"
            f"controlProgram={self.home / 'systemctl'}\n"
            f"unitFolder={self.unit_folder}\n"
            f"signatureRoots={signer.root}\n"
            f"signerThumbprints={signer.thumbprint if thumbprints is None else thumbprints}\n")

    def put_agent(self, program, signer):
        shutil.copy(program, self.agent)
        self.agent.chmod(0o755)
        if signer:
            signer.sign(self.agent)

    def log_on(self, user, **display):
        """The session's variables, with the runtime folder of the user's own that logind gives
        every session, unless they name one. Without it an agent on a display gets Qt's stand-in
        in /tmp, which outlives the account."""
        account = pwd.getpwnam(user)
        if account.pw_uid != 0 and "XDG_RUNTIME_DIR" not in display:
            runtime = Path(account.pw_dir) / "run"
            runtime.mkdir(mode=0o700, exist_ok=True)
            os.chown(runtime, account.pw_uid, account.pw_gid)
            display["XDG_RUNTIME_DIR"] = str(runtime)
        lines = [f"user={user}"] + [f"{name}={value}" for name, value in display.items()]
        self.login_file.write_text("\n".join(lines) + "\n")

    def start(self):
        return subprocess.Popen([self.service], env=dict(os.environ), stderr=subprocess.PIPE,
                                text=True)

    def agents(self):
        """The ids of the processes that run this installation's agent."""
        found = []
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and os.readlink(entry / "exe") == str(self.agent):
                    found.append(int(entry.name))
            except OSError:
                pass
        return found

    def started_agents(self):
        """The agents that have finished starting. The kernel names the new program a moment
        before it lays out the program's environment, so a process caught in between would seem
        to have been given none."""
        return [pid for pid in self.agents() if _environment_in_place(pid)]

    def remove(self):
        for pid in self.agents():
            os.kill(pid, 9)
        shutil.rmtree(self.root, ignore_errors=True)


def _environment_in_place(pid):
    try:
        return Path(f"/proc/{pid}/environ").read_bytes() != b""
    except OSError:
        return False


def ended(process, seconds=5):
    """Whether the child ends within the time."""
    deadline = time.monotonic() + seconds
    while process.poll() is None:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True

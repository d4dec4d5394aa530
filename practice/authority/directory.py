"""The authority's LDAP directory: a private slapd on a loopback port."""

import base64
import secrets
import shutil
import socket
import subprocess
import time

HOST = "127.0.0.1"
SUFFIX = "c=KR"
MANAGER = f"cn=manager,{SUFFIX}"
START_SECONDS = 60
START_ATTEMPTS = 5

# No stock schema has a trust list.
CONFIGURATION = """\
include /etc/ldap/schema/core.schema
attributetype ( 1.2.410.999999.2.1 NAME 'certificateTrustList'
  EQUALITY octetStringMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.40 )
objectclass ( 1.2.410.999999.2.2 NAME 'practiceEntry' SUP top STRUCTURAL )
pidfile "{folder}/slapd.pid"
threads 2
moduleload back_mdb
database mdb
dbnosync
directory "{folder}"
suffix "{suffix}"
rootdn "{manager}"
rootpw {password}
"""


def _free_port():
    with socket.create_server((HOST, 0)) as probe:
        return probe.getsockname()[1]


def _line(name, value):
    return f"{name}:: {base64.b64encode(value).decode()}\n"


class Directory:
    """Anyone may read; only this object knows the password for writing."""

    def __init__(self, folder):
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(mode=0o700, parents=True)
        self._folder = folder
        self._entries = set()
        password = secrets.token_hex(16)
        (folder / "password").touch(mode=0o600)
        (folder / "password").write_text(password)
        (folder / "slapd.conf").write_text(CONFIGURATION.format(
            folder=folder, suffix=SUFFIX, manager=MANAGER, password=password))
        # Another program may take the port between the probe and slapd's start.
        if not any(self._start() for _ in range(START_ATTEMPTS)):
            raise RuntimeError(f"slapd does not start: {(folder / 'slapd.log').read_text()}")

    @property
    def url(self):
        return f"ldap://{HOST}:{self.port}"

    def publish(self, dn, attributes):
        """Replaces the values of the attributes, making the entry and its parents as needed."""
        parts = dn.split(",")
        lineage = [",".join(parts[start:]) for start in reversed(range(len(parts)))]
        changes = [self._addition(entry) for entry in lineage if entry not in self._entries]
        changes.append(_line("dn", dn.encode()) + "changetype: modify\n" + "".join(
            f"replace: {name}\n" + "".join(_line(name, value) for value in values) + "-\n"
            for name, values in attributes.items()))
        result = subprocess.run(
            ["ldapmodify", "-x", "-H", self.url, "-D", MANAGER, "-y", self._folder / "password"],
            input="\n".join(changes), text=True, capture_output=True)
        if result.returncode != 0:
            raise RuntimeError(f"cannot publish {dn}: {result.stderr}")
        self._entries.update(lineage)

    def close(self):
        self._process.kill()
        self._process.wait()

    @staticmethod
    def _addition(dn):
        kind, value = dn.split(",")[0].split("=", 1)
        return (_line("dn", dn.encode()) + "changetype: add\nobjectClass: practiceEntry\n"
                "objectClass: extensibleObject\n" + _line(kind, value.encode()))

    def _start(self):
        self.port = _free_port()
        with open(self._folder / "slapd.log", "w") as log:
            # setpriv ends slapd with this process, even when this process is killed.
            self._process = subprocess.Popen(
                ["setpriv", "--pdeathsig", "KILL", "/usr/sbin/slapd", "-d", "none",
                 "-h", self.url, "-f", self._folder / "slapd.conf"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        deadline = time.monotonic() + START_SECONDS
        while self._process.poll() is None and time.monotonic() < deadline:
            if self._listens():
                # Two slapds that pick one port can both bind it; only one then listens.
                if self._answers_as_manager():
                    return True
                break
            time.sleep(0.01)
        self.close()
        return False

    def _answers_as_manager(self):
        result = subprocess.run(
            ["ldapwhoami", "-x", "-H", self.url, "-D", MANAGER, "-y", self._folder / "password"],
            capture_output=True)
        return result.returncode == 0 and self._process.poll() is None

    def _listens(self):
        with socket.socket() as probe:
            has_port = (self._folder / "slapd.pid").exists()
            return has_port and probe.connect_ex((HOST, self.port)) == 0

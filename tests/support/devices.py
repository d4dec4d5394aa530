"""A card and a token for Python tests. Programs started afterwards find them by the environment."""

import contextlib
import subprocess
import sys
import tempfile
from pathlib import Path

from support import BUILD_DIR, SOURCE_DIR

SOFTHSM2 = "/usr/lib/softhsm/libsofthsm2.so"


class SoftToken:
    """An initialised, empty SoftHSM2 token in `folder`, reached through the forwarding module."""

    pin = "12345678"
    so_pin = "87654321"
    label = "practice"
    driver = BUILD_DIR / "practice/libpractice_token.so"

    def __init__(self, folder, setenv):
        (folder / "tokens").mkdir(parents=True)
        configuration = folder / "softhsm2.conf"
        configuration.write_text(f"directories.tokendir = {folder}/tokens\nlog.level = ERROR\n")
        self._rules = folder / "rules"
        setenv("SOFTHSM2_CONF", str(configuration))
        setenv("PRACTICE_TOKEN_RULES", str(self._rules))
        subprocess.run(
            ["softhsm2-util", "--init-token", "--free", "--label", self.label]
            + ["--pin", self.pin, "--so-pin", self.so_pin],
            check=True,
            capture_output=True,
        )

    def set_rules(self, rules):
        """Replaces the rules that practice/token/rules.h describes."""
        self._rules.write_text(rules)

    def tool(self, *arguments):
        """The output of pkcs11-tool, logged in."""
        login = ["--token-label", self.label, "--login", "--pin", self.pin]
        command = ["pkcs11-tool", "--module", SOFTHSM2, *login, *arguments]
        return subprocess.run(
            command, check=True, capture_output=True, text=True, errors="replace"
        ).stdout

    def labels(self):
        lines = (line.split(None, 1) for line in self.tool("--list-objects").splitlines())
        return sorted(words[1].strip("'") for words in lines if words[:1] == ["label:"])


class PracticeCard:
    pin = "12345678"

    def __init__(self, process):
        self._process = process
        self._read_line()

    def command(self, line):
        """The answer to one of the commands that practice/card_reader.py lists."""
        print(line, file=self._process.stdin, flush=True)
        return self._read_line()

    def _read_line(self):
        line = self._process.stdout.readline()
        if not line:
            raise RuntimeError("the practice card reader has ended")
        return line.rstrip("\n")


@contextlib.contextmanager
def practice_card(setenv):
    """A private pcscd with a new practice card in its reader."""
    # A folder of its own, because the path of a socket must be short.
    with tempfile.TemporaryDirectory() as folder, subprocess.Popen(
        [sys.executable, "-B", "-m", "practice.card_reader", folder],
        cwd=SOURCE_DIR,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
    ) as process:
        setenv("PCSCLITE_CSOCK_NAME", str(Path(folder) / "pcscd.comm"))
        yield PracticeCard(process)

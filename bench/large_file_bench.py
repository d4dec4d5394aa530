"""Signing and verifying a file of 8 GiB through the agent, against `openssl cms`.

`openssl cms -sign -stream` signs the same 8 GiB. `openssl cms -verify` reads a message whole and
fails on one of 8 GiB, so it verifies one of 1 GiB, and the verification rows are per GiB."""

import os
import re
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SIZE = 8 << 30
CHUNK = 64 << 20


def report(figure, ours, unit, target, peer="", theirs=0):
    print(figure, ours, peer, theirs, unit, "<=", target, sep="\t", flush=True)


def timed(*arguments):
    """Seconds and peak resident MiB of one run of a program."""
    started = time.perf_counter()
    process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{arguments[:3]} failed: {process.stderr.read().decode()}")
    return time.perf_counter() - started, usage.ru_maxrss / 1024


def make_file(path, size):
    block = os.urandom(CHUNK)
    with path.open("wb") as out:
        for _ in range(size // CHUNK):
            out.write(block)


def openssl_figures(home, data, small):
    cert, key = home / "peer.pem", home / "peer.key"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                    "/CN=peer", "-keyout", key, "-out", cert], check=True, capture_output=True)
    signed, content = home / "peer.p7", home / "peer.out"

    def sign(path):
        return timed("openssl", "cms", "-sign", "-stream", "-binary", "-nodetach", "-outform",
                     "DER", "-md", "sha256", "-signer", cert, "-inkey", key, "-in", path, "-out",
                     signed)

    signing = sign(data)
    sign(small)
    verifying = timed("openssl", "cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                      "-in", signed, "-out", content)
    signed.unlink()
    content.unlink()
    return signing, verifying


def our_figures(data):
    environment = dict(os.environ, ZEVRA_LARGE_FILE=str(data))
    run = subprocess.run(
        [sys.executable, "-B", "-m", "pytest", "-q", "-s", "-p", "no:cacheprovider",
         str(ROOT / "tests/e2e/test_toolkit.py"), "-k", "bounded_memory"],
        env=environment, cwd=ROOT, capture_output=True, text=True)
    output = run.stdout
    if run.returncode != 0:
        raise RuntimeError(f"the agent's run failed:\n{output}\n{run.stderr}")
    fields = dict(re.search(r"figures\t(.*)", output).group(1).split("\t")[i].split("=")
                  for i in range(3))
    return float(fields["sign"]), float(fields["verify"]), int(fields["growth"]) / 1024


def main():
    home = Path(os.environ["ZEVRA_HOME"])
    data, small = home / "large.bin", home / "small.bin"
    make_file(data, SIZE)
    make_file(small, 1 << 30)
    (peer_sign, peer_sign_mib), (peer_verify, _) = openssl_figures(home, data, small)
    small.unlink()
    sign, verify, growth = our_figures(data)
    data.unlink()
    report("signFile of 8 GiB through the agent", sign, "s", 1, "openssl cms -sign -stream",
           peer_sign)
    report("verifySignedFile of 8 GiB through the agent, content written out",
           verify / (SIZE >> 30), "s/GiB", 1, "openssl cms -verify of 1 GiB", peer_verify)
    # The kernel counts resident pages in batches, so a growth of nothing may read a little below.
    report("Agent: peak memory above rest, signing and verifying 8 GiB (bound 64 MiB)",
           max(growth, 0.0), "MiB", 1, "openssl cms -sign -stream, whole process", peer_sign_mib)


if __name__ == "__main__":
    main()

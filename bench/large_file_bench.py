"""Signing, verifying, enveloping and opening a file of 8 GiB through the agent, against
`openssl cms`.

`openssl cms -sign -stream` and `openssl cms -encrypt -stream` sign and envelope the same 8 GiB, and
`openssl cms -verify -content` checks a detached signature over it. `openssl cms -verify` and
`openssl cms -decrypt` read a message whole and fail on one of 8 GiB, so they read one of 1 GiB,
against ours of the same 1 GiB; ours of 8 GiB are set against ours of 1 GiB, eight times. Envelopes
are SEED-CBC on both sides. A peer's memory is the peak of the openssl process itself, as
`/usr/bin/time` reads it from the exec'd program's own usage."""

import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# 8 GiB, or as many as ZEVRA_LARGE_FILE_GIB says, for a shorter run.
SIZE = int(os.environ.get("ZEVRA_LARGE_FILE_GIB", "8")) << 30
CHUNK = 64 << 20
LEGACY = ("-provider", "legacy", "-provider", "default")


def report(figure, ours, unit, target, peer="", theirs=0):
    print(figure, ours, peer, theirs, unit, "<=", target, sep="\t", flush=True)


def timed(*arguments):
    """Seconds and peak resident MiB of one run of a program. The program runs under
    /usr/bin/time, whose child is only ever that program: a child of this process would carry the
    interpreter's own size in its peak."""
    with tempfile.NamedTemporaryFile("r") as peak:
        started = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, *arguments],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - started
        if process.returncode != 0:
            raise RuntimeError(f"{arguments[:3]} failed: {process.stderr.decode()}")
        return seconds, int(peak.read().split()[-1]) / 1024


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

    figures = {"sign": sign(data)}
    sign(small)
    figures["verify"] = timed("openssl", "cms", "-verify", "-binary", "-inform", "DER",
                              "-noverify", "-in", signed, "-out", content)
    signed.unlink()
    content.unlink()
    subprocess.run(["openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256",
                    "-signer", cert, "-inkey", key, "-in", data, "-out", signed], check=True)
    figures["detached"] = timed("openssl", "cms", "-verify", "-binary", "-inform", "DER",
                                "-noverify", "-in", signed, "-content", data)
    signed.unlink()

    sealed = home / "peer.env"

    def seal(path):
        return timed("openssl", "cms", "-encrypt", "-stream", "-binary", "-outform", "DER",
                     "-seed-cbc", *LEGACY, "-in", path, "-out", sealed, cert)

    figures["envelop"] = seal(data)
    seal(small)
    figures["open"] = timed("openssl", "cms", "-decrypt", "-binary", "-inform", "DER", *LEGACY,
                            "-in", sealed, "-recip", cert, "-inkey", key, "-out", content)
    sealed.unlink()
    content.unlink()
    return figures


def our_figures(data):
    environment = dict(os.environ, ZEVRA_LARGE_FILE=str(data))
    run = subprocess.run(
        [sys.executable, "-B", "-m", "pytest", "-q", "-s", "-p", "no:cacheprovider",
         str(ROOT / "tests/e2e/test_toolkit.py"), "-k", "bounded_memory"],
        env=environment, cwd=ROOT, capture_output=True, text=True)
    output = run.stdout
    if run.returncode != 0:
        raise RuntimeError(f"the agent's run failed:\n{output}\n{run.stderr}")
    # One line from each test, the signing one first.
    signing, enveloping = (dict(field.split("=") for field in line.split("\t"))
                           for line in re.findall(r"figures\t(.*)", output))
    return ({name: float(value) for name, value in signing.items()},
            {name: float(value) for name, value in enveloping.items()})


def main():
    home = Path(os.environ["ZEVRA_HOME"])
    data, small = home / "large.bin", home / "small.bin"
    make_file(data, SIZE)
    make_file(small, 1 << 30)
    peer = openssl_figures(home, data, small)
    signing, enveloping = our_figures(data)
    data.unlink()
    small_signing, small_enveloping = our_figures(small)
    small.unlink()
    gib = SIZE >> 30
    report(f"signFile of {gib} GiB through the agent", signing["sign"], "s", 1,
           "openssl cms -sign -stream", peer["sign"][0])
    report("verifySignedFile of 1 GiB through the agent, content written out",
           small_signing["verify"], "s", 1, "openssl cms -verify", peer["verify"][0])
    report(f"verifySignedFile of {gib} GiB through the agent, content written out",
           signing["verify"], "s", 1.25, f"ours of 1 GiB, times {gib}",
           small_signing["verify"] * gib)
    report(f"verifySignedFile of a detached signature over {gib} GiB through the agent",
           signing["detached"], "s", 1, "openssl cms -verify -content", peer["detached"][0])
    report(f"envelopFile of {gib} GiB through the agent, SEED-CBC", enveloping["envelop"], "s", 1,
           "openssl cms -encrypt -stream", peer["envelop"][0])
    report("decryptEnvelopedFile of 1 GiB through the agent, SEED-CBC", small_enveloping["open"],
           "s", 1, "openssl cms -decrypt", peer["open"][0])
    report(f"decryptEnvelopedFile of {gib} GiB through the agent, SEED-CBC", enveloping["open"],
           "s", 1.25, f"ours of 1 GiB, times {gib}", small_enveloping["open"] * gib)
    # The kernel counts resident pages in batches, so a growth of nothing may read a little below.
    growth = max(signing["growth"], enveloping["growth"]) / 1024
    report(f"Agent: peak memory above rest, signing, verifying, enveloping and opening {gib} GiB "
           "(bound 64 MiB)", max(growth, 0.0), "MiB", 1,
           "openssl cms -sign -stream, whole process", peer["sign"][1])


if __name__ == "__main__":
    main()

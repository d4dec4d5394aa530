"""Runs the named fuzzers (or all) side by side: fuzz.py [seconds] [name...].

What they learn, their logs and any input that crashes one are kept in build/fuzz/work/<name>/.
"""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "fuzz"


def fuzz(name, seconds):
    work = BUILD / "work" / name
    for folder in ("corpus", "home"):
        (work / folder).mkdir(parents=True, exist_ok=True)
    command = [BUILD / "fuzz" / name, f"-max_total_time={seconds}", "-timeout=25",
               work / "corpus", ROOT / "tests" / "fuzz" / "corpus" / name]
    with open(work / "log", "w") as log:
        status = subprocess.call(command, cwd=work, stdout=log, stderr=log,
                                 env=dict(os.environ, ZEVRA_HOME=str(work / "home")))
    lines = (work / "log").read_text(errors="replace").splitlines()
    summary = next((line for line in reversed(lines) if line.startswith("Done ")), lines[-1])
    print(f"{name}: {summary if status == 0 else f'FAILED, see {work}'}", flush=True)
    return status == 0


def main():
    names = sys.argv[1:]
    seconds = int(names.pop(0)) if names and names[0].isdigit() else 60
    names = names or sorted(path.name for path in (BUILD / "fuzz").iterdir())
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        return 0 if all(list(pool.map(lambda name: fuzz(name, seconds), names))) else 1


if __name__ == "__main__":
    sys.exit(main())

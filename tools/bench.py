"""Runs the benchmarks whose names contain an argument (or all) and prints one Markdown table.

A benchmark is a program in build/release/bench or a script bench/*_bench.py. It prints one line for
each figure, with these fields separated by tabs:

    figure, our value, peer, the peer's value, unit, "<=" or ">=", target

The target bounds our value divided by the peer's; with an empty peer it bounds our value itself.
"""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"


def benchmarks(names):
    programs = [[path] for path in (BUILD / "bench").glob("*_bench") if path.is_file()]
    scripts = [[sys.executable, path] for path in (ROOT / "bench").glob("*_bench.py")]
    commands = sorted(programs + scripts, key=lambda command: command[-1].name)
    return [c for c in commands if not names or any(name in c[-1].name for name in names)]


def table_row(line):
    figure, ours, peer, theirs, unit, relation, target = line.split("\t")
    value = float(ours) / float(theirs) if peer else float(ours)
    met = value <= float(target) if relation == "<=" else value >= float(target)
    cells = [
        figure,
        f"{float(ours):,.2f} {unit}",
        f"{peer}: {float(theirs):,.2f} {unit}" if peer else "",
        f"{value:.2f}" if peer else "",
        f"{relation} {float(target):g}" + ("" if peer else f" {unit}"),
        "met" if met else "**missed**",
    ]
    return "| " + " | ".join(cells) + " |"


def main():
    print("| Figure | Ours | Peer | Ratio | Target | |\n|---|--:|--:|--:|--:|---|", flush=True)
    for command in benchmarks(sys.argv[1:]):
        with tempfile.TemporaryDirectory(prefix="zevra-bench-") as home:
            environment = dict(os.environ, ZEVRA_HOME=home, ZEVRA_BUILD_DIR=str(BUILD),
                               PYTHONPATH=f"{ROOT}:{ROOT / 'tests'}")
            output = subprocess.check_output(command, cwd=home, env=environment, text=True)
        for line in output.splitlines():
            if line.count("\t") == 6:
                print(table_row(line), flush=True)


if __name__ == "__main__":
    main()

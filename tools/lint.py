"""Checks formatting, layering and the static analysers, for the given paths or for everything."""

import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The Clang of the release, as ./run picks it; its formatting is what the checks compare with.
CLANG = os.environ.get("ZEVRA_CLANG_VERSION", "16")
BUILD = ROOT / "build" / "release"
TIDY = [f"clang-tidy-{CLANG}", "--quiet", "-p", str(BUILD),
        "--extra-arg=-Wno-unknown-warning-option", "--extra-arg=-Wno-error"]
CLEAN_RESULTS = Path(os.environ.get("ZEVRA_LINT_CACHE", ROOT / "build" / "lint-clean"))
LAYERS = re.search(r"set\(ZEVRA_LAYERS([^)]*)\)",
                   (ROOT / "cmake" / "Zevra.cmake").read_text()).group(1).split()


def project_files(paths):
    listing = subprocess.check_output(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard", "--", *paths],
        text=True)
    return [Path(name) for name in listing.split("\0") if name and Path(name).is_file()]


def passes(command, files):
    return not files or subprocess.run([*command, *files]).returncode == 0


def layering_holds(sources):
    faults = []
    for source in sources:
        layer = source.parts[0]
        if layer in LAYERS:
            forbidden = {*LAYERS[LAYERS.index(layer) + 1:], "tests", "practice", "bench"}
            used = re.findall(r'^#include "(\w+)/', source.read_text(), re.MULTILINE)
            faults += [f"{source}: must not include from {name}/" for name in forbidden & {*used}]
    for fault in faults:
        print(fault)
    return not faults


def fingerprint(entry):
    """Changes whenever the source, a header that it includes, or the set of checks does."""
    words = shlex.split(entry["command"])
    del words[words.index("-o"):words.index("-o") + 2]
    rule = subprocess.run([*words, "-M"], cwd=entry["directory"], capture_output=True, text=True)
    digest = hashlib.sha256((ROOT / ".clang-tidy").read_bytes())
    digest.update(shlex.join(words).replace(str(ROOT), "").encode())
    for name in shlex.split(rule.stdout.replace("\\\n", " "))[1:]:
        digest.update(Path(entry["directory"], name).read_bytes())
    return digest.hexdigest() if rule.returncode == 0 else None


def tidy_file(entry):
    key = fingerprint(entry)
    if key and (CLEAN_RESULTS / key).exists():
        return True
    result = subprocess.run([*TIDY, entry["file"]], capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout or result.stderr, flush=True)
    elif key:
        (CLEAN_RESULTS / key).touch()
    return result.returncode == 0


def tidy_passes(sources):
    wanted = {str(ROOT / source) for source in sources if source.parts[0] in LAYERS}
    subprocess.run(["ninja", "--quiet", "-C", BUILD, "generated_sources"], check=True)
    commands = json.loads((BUILD / "compile_commands.json").read_text())
    entries = {entry["file"]: entry for entry in commands if entry["file"] in wanted}
    CLEAN_RESULTS.mkdir(parents=True, exist_ok=True)
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        return all(list(pool.map(tidy_file, entries.values())))


def is_shell_script(path):
    with path.open("rb") as file:
        return re.match(rb"#!.*\b(ba)?sh$", file.readline(80))


def main():
    os.chdir(ROOT)
    files = project_files(sys.argv[1:])
    sources = [file for file in files if file.suffix in (".c", ".cpp", ".h")]
    results = {
        "clang-format": passes([f"clang-format-{CLANG}", "--dry-run", "--Werror"], sources),
        "flake8": passes([sys.executable, "-m", "flake8"], [f for f in files if f.suffix == ".py"]),
        "shellcheck": passes(["shellcheck"], list(filter(is_shell_script, files))),
        "layering": layering_holds(sources),
        "clang-tidy": tidy_passes(sources),
    }
    for name, passed in results.items():
        print(f"{name}: {'clean' if passed else 'FAILED'}")
    return 0 if all(results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())

"""Runs a practice authority in a folder until standard input ends.

The first line printed is the authority's description as JSON, with a reference number ready to
use. Each input line {"command": NAME, ...arguments} then calls that method of Authority and is
answered by a line {"result": ...} or {"error": TEXT}. Bytes travel as {"hex": DIGITS}.
"""

import argparse
import json
import sys
import traceback

from .authority import Authority


def say(value):
    print(json.dumps(value, default=lambda data: {"hex": data.hex()}), flush=True)


def read_bytes(value):
    return bytes.fromhex(value["hex"]) if value.keys() == {"hex"} else value


def obey(authority, line):
    try:
        arguments = json.loads(line, object_hook=read_bytes)
        return {"result": getattr(authority, arguments.pop("command"))(**arguments)}
    except Exception:
        return {"error": traceback.format_exc()}


def main():
    parser = argparse.ArgumentParser(prog="practice.authority", description=__doc__)
    parser.add_argument("folder", help="where the authority keeps its files")
    with Authority(parser.parse_args().folder) as authority:
        say(authority.describe() | authority.enrol())
        for line in sys.stdin.buffer:
            say(obey(authority, line))


if __name__ == "__main__":
    main()

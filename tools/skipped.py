"""Says why each test, or case of a test, was skipped: skipped.py <ctest's JUnit file>.

ctest counts a skipped test apart but shows only its name, and counts a test whose cases run in one
process as passed when some of them were skipped; the reasons are in the tests' output.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree
from collections import Counter

# pytest -ra: "SKIPPED [<cases>] <file>:<line>: <reason>".
PYTEST = re.compile(r"SKIPPED \[(\d+)\] \S+?:\d+: (.*)")


def reasons(output):
    """The reasons in a test's output, each with its number of cases: pytest's summary lines, and
    the line after GoogleTest's."""
    said = Counter()
    lines = output.splitlines()
    for number, line in enumerate(lines):
        if match := PYTEST.match(line):
            said[match[2]] += int(match[1])
        elif line.endswith(": Skipped") and number + 1 < len(lines):
            said[lines[number + 1]] += 1
    return [reason if cases == 1 else f"{reason} ({cases} cases)" for reason, cases in said.items()]


def main(file):
    try:
        cases = ElementTree.parse(file).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError):
        return
    lines = []
    for case in cases:
        said = reasons(case.findtext("system-out") or "")
        if case.find("skipped") is not None:
            lines.append(f"  {case.get('name')}: {'; '.join(said) or 'the test gave no reason'}")
        elif said:
            # A test of several cases that ran, of which some were skipped.
            lines.append(f"  {case.get('name')}, in part: {'; '.join(said)}")
    if lines:
        print("\nWhy tests, or some of their cases, were skipped:", *lines, sep="\n")


if __name__ == "__main__":
    main(sys.argv[1])

"""Says why each test that did not run was skipped: skipped.py <ctest's JUnit file>.

ctest counts a skipped test apart but shows only its name; the reason is in the test's output.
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
    skipped = [case for case in cases if case.find("skipped") is not None]
    if skipped:
        print("\nWhy the tests that did not run were skipped:")
    for case in skipped:
        said = reasons(case.findtext("system-out") or "")
        print(f"  {case.get('name')}: {'; '.join(said) or 'the test gave no reason'}")


if __name__ == "__main__":
    main(sys.argv[1])

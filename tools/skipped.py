"""Says why each test that did not run was skipped: skipped.py <ctest's JUnit file>.

ctest counts a skipped test apart but shows only its name; the reason is in the test's output.
"""

import sys
import xml.etree.ElementTree as ElementTree


def reasons(output):
    """The reasons in a test's output: pytest's summary lines, and the line after GoogleTest's."""
    lines = output.splitlines()
    for number, line in enumerate(lines):
        if line.startswith("SKIPPED ["):
            yield line.split("] ", 1)[-1]
        elif line.endswith(": Skipped") and number + 1 < len(lines):
            yield lines[number + 1]


def main(file):
    try:
        cases = ElementTree.parse(file).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError):
        return
    skipped = [case for case in cases if case.find("skipped") is not None]
    if skipped:
        print("\nWhy the tests that did not run were skipped:")
    for case in skipped:
        said = list(reasons(case.findtext("system-out") or ""))
        print(f"  {case.get('name')}: {'; '.join(said) or 'the test gave no reason'}")


if __name__ == "__main__":
    main(sys.argv[1])

"""How busy this machine is, for tests that bound how long something takes."""

import os


def busyness():
    """How many times over the machine's processors are taken, 1 at most when it has room: on a
    machine busy with more than it has processors, everything runs that much slower."""
    return max(1.0, os.getloadavg()[0] / (os.cpu_count() or 1))

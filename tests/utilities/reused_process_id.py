"""Lists a stand-in agent in the unload dialog, hands its process id to another program before OK
is pressed, and prints whether that program survived: "ran on" or "ended".

Usage: reused_process_id.py <bin folder> <other program>. It must be the first process of a process
namespace of its own, where it may choose the next process id."""

import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from support import wait_for  # noqa: E402
from support.screen import Screen  # noqa: E402


def start(program, *arguments):
    process = subprocess.Popen([program, *arguments])
    wait_for(lambda: os.path.exists(f"/proc/{process.pid}/exe") and
             os.readlink(f"/proc/{process.pid}/exe") == str(program))
    return process


def main(bin_folder, other):
    agent = start(bin_folder / "jxQM")
    utility = subprocess.Popen([bin_folder / "jxQMUtil", "/unload"],
                               env=dict(os.environ, LANG="C.UTF-8"))
    screen = Screen(utility)
    screen.wait_for("Terminate Halvoren")
    agent.kill()
    agent.wait()
    Path("/proc/sys/kernel/ns_last_pid").write_text(str(agent.pid - 1))
    bystander = start(other, "60")
    assert bystander.pid == agent.pid, (bystander.pid, agent.pid)
    screen.answer("Terminate Halvoren", "<Return>")
    utility.wait(30)
    time.sleep(0.2)
    print("ran on" if bystander.poll() is None else "ended", flush=True)
    bystander.kill()


if __name__ == "__main__":
    main(Path(sys.argv[1]), Path(sys.argv[2]))

"""Measures the road of one enciphered "signData" through our sources: the files on the stack of
the web-server thread when it queues the command, and on the stack of the worker thread when it
opens signPri.key; then the same for a wrong password, with the places where its failure is thrown
and caught on the way back to the page's code.

    PYTHONPATH=tests python3 -m support.signing_road [AGENT_BUILD] [--frames]

AGENT_BUILD is a tree whose functions keep their own frames, so that each file of the road shows:

    cmake --preset debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1 -fno-inline"
    ninja -C build/debug bin/jxQM lib/libKeysteadCore.so lib/libQMToolkit.so ...

(build/debug by default). Everything else, the agent's credentials and the virtual screen, comes
from ZEVRA_BUILD_DIR as for the tests. The agent runs as usual, and gdb attaches to it once the
subscriber has a certificate. --frames prints the frames themselves too.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

from practice.authority import Authority
from practice.web_site import PROGRAM_FOLDER, Site
from support import SOURCE_DIR, virtual_display
from support.agent import Agent, Page, data_folder, make_credentials
from support.screen import Screen

PASSWORD = "Practice#2468"
MODULE = "QMToolkit"

# Each stop prints a marker line and the thread's stack. The open of signPri.key is the openat
# system call whatever wraps it, on entry (rax holds -ENOSYS); its path is the second argument.
# gdb's $_regex matches from the start of the text.
GDB_SETUP = r"""
set $failing = 0
set pagination off
set confirm off
set print thread-events off
set print frame-arguments none
handle SIGTERM SIGPIPE SIGUSR1 SIGUSR2 nostop noprint pass
break jxmodule::Module::execCmdAsync
commands
silent
echo @@queued\n
bt
continue
end
catch syscall openat
condition 2 $rax == -38 && $_regex((char*)$rsi, ".*/signPri\\.key$")
commands
silent
echo @@opened\n
bt
if $failing
enable 3
enable 4
end
continue
end
"""

# Armed by the open: the first throw after it, and where each throw is caught, up to the reply.
# The thrower's stack is cut short: its outer part is the open's, and gdb takes minutes over the
# names of some of the agent's frames there.
GDB_FAILURE = r"""
set $failing = 1
catch throw
disable 3
commands
silent
echo @@thrown\n
bt 12
disable 3
continue
end
catch catch
disable 4
commands
silent
echo @@caught\n
bt 2
continue
end
"""

# Where the web-server thread's stack enters the read of one request from the socket: what lies
# below it starts the thread and its loop, and is no part of the road.
SOCKET_READ = "agent/core/tls_socket.h"

FRAME = re.compile(r"^#(\d+)\s+(?:0x[0-9a-f]+ in )?(.+?) (?:\(.*\) )?at (\S+):(\d+)$")


def found_files(frames):
    return [file for _, file, _ in frames]


class Stop:
    """One stop of a thread: its frames from the innermost out, each (function, file, line). A
    relative file is relative to the build tree that compiled it."""

    def __init__(self, kind, build):
        self.kind, self.build, self.frames = kind, build, []

    def ours(self, start=None):
        """The frames in our sources, from the outermost in; from the first frame in the file
        `start` if one is given."""
        found = []
        for function, path, line in reversed(self.frames):
            file = Path(path)
            if not file.is_absolute():
                file = self.build / file
            try:
                relative = file.resolve().relative_to(SOURCE_DIR)
            except ValueError:
                continue
            if relative.parts[0] != "build":
                found.append((function, str(relative), int(line)))
        entered = found_files(found).index(start) if start in found_files(found) else 0
        return found[entered:]

    def files(self, start=None):
        """Our files in the order that the road first enters them."""
        return list(dict.fromkeys(found_files(self.ours(start))))


def stops_of(output, build):
    stops = []
    for line in output.splitlines():
        if line.startswith("@@"):
            stops.append(Stop(line[2:], build))
        elif stops and (found := FRAME.match(line.strip())):
            stops[-1].frames.append((found[2], found[3], found[4]))
    return stops


class Debugger:
    """gdb attached to the agent for the time of a with statement, with its stops."""

    def __init__(self, pid, build, script):
        self.build = build
        self.script = tempfile.NamedTemporaryFile("w", suffix=".gdb")
        self.script.write(script + "echo @@ready\\n\ncontinue\ndetach\nquit\n")
        self.script.flush()
        self.process = subprocess.Popen(
            ["gdb", "-q", "-nx", "-batch", "-p", str(pid), "-x", self.script.name],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []

    def __enter__(self):
        for line in self.process.stdout:
            self.lines.append(line)
            if line.startswith("@@ready"):
                return self
        raise SystemExit("gdb did not attach:\n" + "".join(self.lines))

    def __exit__(self, failed, *_):
        # gdb stops the agent, and its script detaches.
        self.process.send_signal(signal.SIGINT)
        self.lines.extend(self.process.stdout)
        self.process.wait(60)
        self.script.close()
        self.stops = stops_of("".join(self.lines), self.build)
        if failed:
            print("".join(self.lines), file=sys.stderr)


def sign(page, options):
    reply = page.send(MODULE, "signData", {"data": "road", "options": options})
    assert reply["code"] == 2, reply
    return page.result(MODULE, reply["rid"])["data"]


def issue(screen, site, page):
    enrolment = site.authority.enrol("홍길동", "8001011234567")
    options = site.description["issuance"] | {
        "refNum": enrolment["reference"], "authCode": enrolment["code"], "certPwd": PASSWORD}
    reply = page.send("AxQMClientX", "certIssue", {"options": options})
    screen.answer("최상위 인증기관 신뢰확인", "<Return>")
    return page.result("AxQMClientX", reply["rid"])["data"]["data"]["certDN"]


def report(title, stop, frames, start=None):
    files = stop.files(start)
    folders = list(dict.fromkeys(str(Path(file).parent) for file in files))
    print(f"{title}: {len(files)} files in {len(folders)} folders")
    if frames:
        for function, file, line in stop.ours(start):
            print(f"    {file}:{line}  {function}")
    else:
        for file in files:
            print(f"    {file}")
    return files


def measure(agent_build, frames):
    with tempfile.TemporaryDirectory() as home:
        os.environ["ZEVRA_HOME"] = home
        os.environ["XDG_CONFIG_HOME"] = f"{home}/home/.config"
        os.environ["TZ"] = "KST-9"
        os.environ["no_proxy"] = "*"
        os.chdir(home)
        credentials = make_credentials(Path(home) / "credentials")
        with (Authority(Path(home) / "authority") as authority, virtual_display() as display):
            os.environ["DISPLAY"] = display
            with Agent(credentials, agent_build / "bin/jxQM") as agent:
                authority.write_client_configuration(data_folder() / PROGRAM_FOLDER)
                with Site(authority, agent) as site:
                    page = Page(agent).open()
                    dn = issue(Screen(agent.process), site, page)
                    pid = agent.process.pid
                    with Debugger(pid, agent_build, GDB_SETUP) as signing:
                        signed = sign(page, {"subjectDN": dn, "password": PASSWORD})
                    assert signed["code"] == 0, signed
                    with Debugger(pid, agent_build, GDB_SETUP + GDB_FAILURE) as refusing:
                        refused = sign(page, {"subjectDN": dn, "password": "wrong"})
    queued = [stop for stop in signing.stops if stop.kind == "queued"]
    opened = [stop for stop in signing.stops if stop.kind == "opened"]
    assert queued and opened, "".join(signing.lines)
    setup = queued[0].files()
    setup = setup[:setup.index(SOCKET_READ)] if SOCKET_READ in setup else []
    print(f"Below the socket read, the web-server thread's own set-up: {', '.join(setup)}")
    road = report("Socket to queue", queued[0], frames, SOCKET_READ)
    for index, stop in enumerate(opened):
        road += report(f"Worker to signPri.key ({index + 1} of {len(opened)})", stop, frames)
    road = list(dict.fromkeys(road))
    folders = list(dict.fromkeys(str(Path(file).parent) for file in road))
    print(f"The whole road: {len(road)} files in {len(folders)} folders")

    print(f"\nA wrong password, answered {json.dumps(refused, ensure_ascii=False)}")
    after_open = False
    for stop in refusing.stops:
        after_open = after_open or stop.kind == "opened"
        if not after_open or stop.kind == "queued":
            continue
        ours = stop.ours()
        if stop.kind == "opened":
            continue
        if stop.kind == "thrown" and ours:
            report("  thrown", stop, frames)
        elif stop.kind == "caught" and ours:
            function, file, line = ours[-1]
            print(f"  caught at {file}:{line}  {function}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("agent_build", nargs="?", type=Path, default=SOURCE_DIR / "build/debug")
    parser.add_argument("--frames", action="store_true", help="print each frame of ours")
    arguments = parser.parse_args()
    measure(arguments.agent_build.resolve(), arguments.frames)


if __name__ == "__main__":
    sys.exit(main())

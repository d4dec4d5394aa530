"""Measures the road of one enciphered "signData" through our sources, from the socket to the RSA
signature and back: the files on the stack of the web-server thread when it queues the command,
and on the stack of the worker thread when it opens a private key file, decrypts a key, finishes
the request's digest and makes the signature; then the same for a wrong password, with the places
where its failure is thrown and caught on the way back to the page's code.

    PYTHONPATH=tests python3 -m support.signing_road [AGENT_BUILD] [--frames]

AGENT_BUILD is a tree whose functions keep their own frames, so that each file of the road shows:

    cmake --preset debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1 -fno-inline"
    ninja -C build/debug -j4 bin/jxQM lib/libKeysteadCore.so lib/libQMToolkit.so \\
        lib/libZEVRA_PKI_DLL.so lib/libZEVRA_CRYPT_DLL.so lib/libAxQMClientX.so \\
        lib/libQMCertServer.so lib/libKeystead.so lib/libZevraGui.so

(build/debug by default). Everything else, the agent's credentials and the virtual screen, comes
from ZEVRA_BUILD_DIR as for the tests; it may name the same tree once bin/jxQMSetup and
tests/x_server are built there too. The agent runs as usual and signs once, and gdb attaches to it
for the next signature. --frames prints the frames of every stop, not only the signature's.

Besides the files and folders, the report names the library whose code makes the signature,
whether the module's export guard is on its stack, how often each private key file is opened and
decrypted, the files that only forward and the turn-backs:

- A file only forwards when each of its frames on the road is in a function whose body is one
  statement that calls the next frame of ours (directly, or through the standard library). The
  body is read from the source: the outermost braces around the frame's line that open on or
  below the first line that the function's code has in the debugger's line table.
- A turn-back is a folder that a stack enters again after it left it for another, outermost first.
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
KEY_FILES = ("signPri.key", "kmPri.key")
GUARD = "cryptomodule/exports/guard.h"

# A stack as "#N function at file:line [first-last]", where first and last are the lowest and the
# highest line of the function's own code in the line table; gdb's frame names come without their
# arguments. Only the frames in our sources are named: gdb takes minutes over the names and line
# tables of some library frames on the agent's stacks. Spans are kept, as line tables are long.
# ROOT, the source tree with a final slash, is set before.
GDB_STACK = r"""
python
import gdb

spans = {}


def ours(path):
    return path.startswith(ROOT) and not path.startswith(ROOT + "build/")


def span(frame, symtab):
    block = frame.block()
    while block.function is None:
        block = block.superblock
    key = (symtab.fullname(), block.start)
    if key not in spans:
        lines = [item.line for item in symtab.linetable()
                 if item.line and block.start <= item.pc < block.end]
        spans[key] = f" [{min(lines)}-{max(lines)}]" if lines else ""
    return spans[key]


class RoadStack(gdb.Command):
    def __init__(self):
        super().__init__("road-stack", gdb.COMMAND_STACK)

    def invoke(self, argument, from_tty):
        frame, number = gdb.newest_frame(), 0
        while frame is not None:
            found = frame.find_sal()
            if found.symtab is not None and found.line and ours(found.symtab.fullname()):
                try:
                    extent = span(frame, found.symtab)
                except RuntimeError:
                    extent = ""
                print(f"#{number} {frame.name()} at {found.symtab.fullname()}:{found.line}{extent}")
            frame, number = frame.older(), number + 1


RoadStack()
end
"""

# Each stop prints a marker line and the thread's stack. The open of a private key file is the
# openat system call whatever wraps it, on entry (rax holds -ENOSYS); its path is the second
# argument. gdb's $_regex matches from the start of the text. A digest is the module's export of a
# one-shot digest or the end of a streamed one. Breakpoints are set pending, as the agent loads its
# modules when a page first needs them.
GDB_SETUP = r"""
set $failing = 0
set pagination off
set confirm off
set breakpoint pending on
set print thread-events off
set print frame-arguments none
handle SIGTERM SIGPIPE SIGUSR1 SIGUSR2 nostop noprint pass
break jxmodule::Module::execCmdAsync
commands
silent
echo @@queued\n
road-stack
continue
end
catch syscall openat
condition $bpnum $rax == -38 && $_regex((char*)$rsi, ".*/[A-Za-z]*Pri\\.key$")
commands
silent
printf "@@opened %d %s\n", $_thread, (char*)$rsi
road-stack
if $failing && $_regex((char*)$rsi, ".*/signPri\\.key$")
enable $thrown
enable $caught
end
continue
end
break keystead::kit::openKeyFile
commands
silent
printf "@@decrypting %d\n", $_thread
road-stack
continue
end
""" + "".join(
    # A stop in the module, which names the library that it stopped in.
    f"break {place}\ncommands\nsilent\necho @@{marker}\\n\n"
    "info symbol $pc\nroad-stack\ncontinue\nend\n"
    for place, marker in (("-qualified hash", "digest"), ("finalize_Hash", "digest"),
                          ("cryptomodule::rsa::v15::sign", "signing")))

# Armed by the open: the first throw after it, and where each throw is caught, up to the reply.
# The thrower's stack is cut short: its outer part is the open's, and gdb takes minutes over the
# names of some of the agent's frames there.
GDB_FAILURE = r"""
set $failing = 1
catch throw
set $thrown = $bpnum
disable $thrown
commands
silent
echo @@thrown\n
bt 12
disable $thrown
continue
end
catch catch
set $caught = $bpnum
disable $caught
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

FRAME = re.compile(
    r"^#(\d+)\s+(?:0x[0-9a-f]+ in )?(.+?) (?:\(.*\) )?at (\S+):(\d+)(?: \[(\d+)-(\d+)\])?$")
LIBRARY = re.compile(r" in section \S+(?: of (\S+))?$")


def found_files(frames):
    return [frame[1] for frame in frames]


def folder_of(file):
    return str(Path(file).parent)


def folders_of(files):
    return list(dict.fromkeys(map(folder_of, files)))


class Stop:
    """One stop of a thread: its frames from the innermost out, each (function, file, line, span),
    where span is the function's (first, last) line or None. A relative file is relative to the
    build tree that compiled it. `detail` is what the marker line said after the stop's kind."""

    def __init__(self, marker, build):
        self.kind, _, self.detail = marker.partition(" ")
        self.build, self.frames, self.library = build, [], None

    def ours(self, start=None):
        """The frames in our sources, from the outermost in; from the first frame in the file
        `start` if one is given."""
        found = []
        for function, path, line, extent in reversed(self.frames):
            file = Path(path)
            if not file.is_absolute():
                file = self.build / file
            try:
                relative = file.resolve().relative_to(SOURCE_DIR)
            except ValueError:
                continue
            if relative.parts[0] != "build":
                found.append((function, str(relative), int(line), extent))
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
            extent = (int(found[5]), int(found[6])) if found[5] else None
            stops[-1].frames.append((found[2], found[3], found[4], extent))
        elif stops and stops[-1].library is None and (found := LIBRARY.search(line)):
            stops[-1].library = Path(found[1]).name if found[1] else "the program"
    return stops


class Debugger:
    """gdb attached to the agent for the time of a with statement, with its stops."""

    def __init__(self, pid, build, script):
        self.build = build
        self.script = tempfile.NamedTemporaryFile("w", suffix=".gdb")
        self.script.write(f"python ROOT = {str(SOURCE_DIR) + '/'!r}\n" + GDB_STACK + script
                          + "echo @@ready\\n\ncontinue\ninfo breakpoints\ndetach\nquit\n")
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
        # The stops that found no place in the agent, whose counts are therefore no figures.
        self.unset = [found[1] for line in self.lines
                      if (found := re.search(r"<PENDING>\s+(\S+)", line))]
        if failed:
            print("".join(self.lines), file=sys.stderr)


class Sources:
    """Our source files as code alone: comments and the insides of literals become blanks, lines
    stay where they are."""

    LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"'
                         r"|(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])+'", re.S)

    def __init__(self):
        self.files = {}

    def lines(self, file):
        if file not in self.files:
            text = (SOURCE_DIR / file).read_text(errors="replace")
            blank = self.LITERAL.sub(lambda found: re.sub(r"[^\n]", " ", found[0]), text)
            self.files[file] = blank.splitlines()
        return self.files[file]

    def body(self, file, line, first):
        """The text of the body of the function whose code starts on line `first` and holds
        `line`: the outermost brace pair around that line that opens on the first line or
        below."""
        lines = self.lines(file)
        opened, best = [], None
        for number in range(first, len(lines) + 1):
            for column, character in enumerate(lines[number - 1]):
                if character == "{":
                    opened.append((number, column))
                elif character == "}" and opened:
                    start = opened.pop()
                    if start[0] <= line <= number:
                        if best is None or start < best[0]:
                            best = (start, (number, column))
        if best is None:
            return None
        (top, left), (bottom, right) = best
        if top == bottom:
            return lines[top - 1][left + 1:right]
        middle = lines[top:bottom - 1]
        return "\n".join([lines[top - 1][left + 1:], *middle, lines[bottom - 1][:right]])


def forwards(body):
    """Whether a function's body is one statement other than a compound one. A frame with such a
    body and a frame of ours inside it only calls that frame, directly or through the standard
    library's calls."""
    if body is None:
        return False
    statement = " ".join(body.split())
    if not statement.endswith(";") or re.match(r"(if|for|while|do|switch|try)\b", statement):
        return False
    depth, ends = 0, 0
    for character in statement:
        depth += character in "([{"
        depth -= character in ")]}"
        ends += depth == 0 and character == ";"
    return ends == 1


def forwarding_files(stacks, sources):
    """The files all of whose frames on the road only forward, each with those frames. A stack is
    its frames of ours from the outermost in."""
    seen = {}
    for frames in stacks:
        for index, (function, file, line, extent) in enumerate(frames):
            forwarded = (index + 1 < len(frames) and extent is not None
                         and forwards(sources.body(file, line, extent[0])))
            seen.setdefault(file, {}).setdefault((function, line), True)
            seen[file][(function, line)] &= forwarded
    return {file: list(frames) for file, frames in seen.items() if all(frames.values())}


def turn_backs(stacks):
    """The folders that a stack enters again after leaving them, outermost first, each
    (folder, frame where it was left, frame where it is entered again); once each. A stack is its
    frames of ours from the outermost in."""
    found = {}
    for frames in stacks:
        left = {}
        for index in range(1, len(frames)):
            before, here = frames[index - 1], frames[index]
            was, now = folder_of(before[1]), folder_of(here[1])
            if was == now:
                continue
            left[was] = before
            if now in left:
                # Once for each pair of places, whatever the templates' arguments.
                places = (now, left[now][1:3], here[1:3])
                found.setdefault(places, (now, left[now], here))
    return list(found.values())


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


def show_frame(frame):
    """A frame as its place and its function, whose template arguments are left out."""
    function, file, line = frame[:3]
    while (shorter := re.sub(r"<[^<>]*>", "\N{HORIZONTAL ELLIPSIS}", function)) != function:
        function = shorter
    return f"{file}:{line}  {function.replace(chr(0x2026), '<...>')}"


def report(title, stop, frames, start=None):
    files = stop.files(start)
    print(f"{title}: {len(files)} files in {len(folders_of(files))} folders")
    if frames:
        for frame in stop.ours(start):
            print(f"    {show_frame(frame)}")
    else:
        for file in files:
            print(f"    {file}")
    return files


def key_report(stops, frames):
    """Prints the opens and decryptions of each key file, and gives the files on their road and
    the counts, each {key: (opens, decryptions)}. A decryption is of the key last opened by its
    thread."""
    opened, decrypted, last = {}, {}, {}
    for stop in stops:
        if stop.kind == "opened":
            thread, _, path = stop.detail.partition(" ")
            last[thread] = Path(path).name
            opened.setdefault(last[thread], []).append(stop)
        elif stop.kind == "decrypting":
            decrypted.setdefault(last.get(stop.detail, "no file opened before"), []).append(stop)
    road, counts = [], {}
    for key in dict.fromkeys([*KEY_FILES, *opened, *decrypted]):
        counts[key] = (len(opened.get(key, [])), len(decrypted.get(key, [])))
        print(f"{key}: opened {counts[key][0]} times, decrypted {counts[key][1]} times")
    for key, stops_of_key in opened.items():
        for index, stop in enumerate(stops_of_key):
            road += report(f"Worker to {key} ({index + 1} of {len(stops_of_key)})", stop, frames)
    for key, stops_of_key in decrypted.items():
        for index, stop in enumerate(stops_of_key):
            road += report(f"Worker to the decryption of {key} ({index + 1} of "
                           f"{len(stops_of_key)})", stop, frames)
    return road, counts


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
                    # The first signature loads the component and runs the module's self-test;
                    # the road measured is a later one's.
                    options = {"subjectDN": dn, "password": PASSWORD}
                    assert sign(page, options)["code"] == 0
                    with Debugger(pid, agent_build, GDB_SETUP) as signing:
                        signed = sign(page, options)
                    assert signed["code"] == 0, signed
                    with Debugger(pid, agent_build, GDB_SETUP + GDB_FAILURE) as refusing:
                        refused = sign(page, {"subjectDN": dn, "password": "wrong"})
    if signing.unset:
        print(f"Not found in the agent, and so not counted: {', '.join(signing.unset)}")
    road_of(signing.stops, frames)
    refusal_of(refused, refusing.stops, frames)


def road_of(stops, frames):
    """Prints the road of a signature from its stops, and gives its figures in short."""
    queued = [stop for stop in stops if stop.kind == "queued"]
    signatures = [stop for stop in stops if stop.kind == "signing"]
    assert queued and signatures, "no command queued or no signature made"
    setup = queued[0].files()
    setup = setup[:setup.index(SOCKET_READ)] if SOCKET_READ in setup else []
    print(f"Below the socket read, the web-server thread's own set-up: {', '.join(setup)}")
    to_queue = report("Socket to queue", queued[0], frames, SOCKET_READ)

    signature = signatures[-1]
    guarded = any(frame[1] == GUARD for frame in signature.ours())
    print(f"\nThe signature: {len(signatures)} made, the last in {signature.library}; "
          f"{GUARD} {'is' if guarded else 'is not'} on its stack")
    to_signature = report("Worker to the signature", signature, True)
    road = list(dict.fromkeys(to_queue + to_signature))
    print(f"To the signature: {len(road)} files in {len(folders_of(road))} folders")

    print()
    keys, counts = key_report(stops, frames)
    digests = [stop for stop in stops if stop.kind == "digest"]
    whole = road + keys
    for index, stop in enumerate(digests):
        whole += report(f"Worker to a digest ({index + 1} of {len(digests)}), in {stop.library}",
                        stop, frames)
    whole = list(dict.fromkeys(whole))
    print(f"The whole road: {len(whole)} files in {len(folders_of(whole))} folders")

    walked = [queued[0].ours(SOCKET_READ), *(stop.ours() for stop in stops if stop not in queued)]
    forwarding = forwarding_files(walked, Sources())
    print(f"\nFiles that only forward: {', '.join(forwarding) if forwarding else 'none'}")
    for file, frames_of_file in forwarding.items():
        for function, line in frames_of_file:
            print(f"    {show_frame((function, file, line))}")
    found = turn_backs(walked)
    print(f"Turn-backs: {len(found)}")
    for folder, left, entered in found:
        print(f"    {folder}: left at {show_frame(left)}")
        print(f"        entered again at {show_frame(entered)}")

    print(f"\nIn short: {len(road)} files in {len(folders_of(road))} folders to the signature, "
          f"made in {signature.library} {'with' if guarded else 'without'} the export guard; "
          + "; ".join(f"{key} opened {opened}, decrypted {decrypted}"
                      for key, (opened, decrypted) in counts.items())
          + f"; {len(forwarding)} files that only forward; {len(found)} turn-backs")


def refusal_of(refused, stops, frames):
    """Prints the way back of a wrong password: the first throw after the key's open, and each
    catch of ours."""
    print(f"\nA wrong password, answered {json.dumps(refused, ensure_ascii=False)}")
    after_open = False
    for stop in stops:
        after_open = after_open or stop.kind == "opened"
        if not after_open or stop.kind not in ("thrown", "caught"):
            continue
        ours = stop.ours()
        if stop.kind == "thrown" and ours:
            report("  thrown", stop, frames)
        elif stop.kind == "caught" and ours:
            print(f"  caught at {show_frame(ours[-1])}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("agent_build", nargs="?", type=Path, default=SOURCE_DIR / "build/debug")
    parser.add_argument("--frames", action="store_true", help="print each frame of ours")
    arguments = parser.parse_args()
    measure(arguments.agent_build.resolve(), arguments.frames)


if __name__ == "__main__":
    sys.exit(main())

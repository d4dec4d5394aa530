"""GNOME's shell, headless on Wayland with its own virtual monitor and D-Bus, as a user has it.

Keys go through the compositor's remote-desktop interface, so that a key reaches only the window
that really has the keyboard; pictures come from the shell's screenshot interface. Neither forces
the focus. Where the shell cannot start, mutter stands in.
"""

import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from support import wait_for

# X keysyms of the keys that the walks name; any other single character is its own keysym.
KEYSYMS = {
    "Return": 0xff0d, "Escape": 0xff1b, "Tab": 0xff09, "BackSpace": 0xff08, "space": 0x20,
    "Left": 0xff51, "Up": 0xff52, "Right": 0xff53, "Down": 0xff54, "Home": 0xff50, "End": 0xff57,
    "shift": 0xffe1, "ctrl": 0xffe3, "alt": 0xffe9, "super": 0xffeb, "Caps_Lock": 0xffe5,
    "F6": 0xffc3,
}


BUTTON_LEFT = 0x110  # Linux's input event code.

# The shell's interfaces for pictures and for remote input, and the name of its picture helper.
SHOOTER = "org.gnome.Shell.Screenshot"
REMOTE = "org.gnome.Mutter.RemoteDesktop"
HELPER = "org.gnome.Screenshot"
# What the shell takes to start and answer, on a machine busy with other tests too.
START_SECONDS = 60


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1:
        code = ord(name)
        return code if code < 0x100 else 0x1000000 | code
    raise ValueError(f"no keysym for {name!r}")


class Desktop:
    """The running shell: the variables that its clients need, its keyboard and its pictures."""

    def __init__(self, variables, session_bus, size, log=None):
        import dbus  # Debian's python3-dbus, seen by /usr/bin/python3 only.
        self.variables = variables
        self.size = size
        self.log = log
        self.bus = dbus.bus.BusConnection(session_bus)
        # The shell lets only its own helpers take pictures, and this connection is one of them.
        # It takes the helper's name before the shell starts, so that the shell finds it there as
        # it begins to watch the name, and it is the one connection that asks: while another
        # connection holds the name, every picture is refused.
        owned = self.bus.request_name(HELPER, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        assert owned == dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, (
            f"{HELPER} is held already: {self.helper_name()}")
        self._screenshot = None
        self._keyboard = None
        self.last_error = None  # Of the shell's interfaces, while they do not answer yet.

    def connect(self):
        """Itself, once the shell's pictures and keyboard answer; else None."""
        import dbus
        if not all(self.bus.name_has_owner(name) for name in (SHOOTER, REMOTE)):
            return None
        try:
            if self._screenshot is None:
                self._screenshot = dbus.Interface(
                    self.bus.get_object(SHOOTER, "/org/gnome/Shell/Screenshot"), SHOOTER)
            if self._keyboard is None:
                remote = dbus.Interface(
                    self.bus.get_object(REMOTE, "/org/gnome/Mutter/RemoteDesktop"), REMOTE)
                session = dbus.Interface(self.bus.get_object(REMOTE, remote.CreateSession()),
                                         f"{REMOTE}.Session")
                session.Start()
                self._keyboard = session
        except dbus.DBusException as error:
            self.last_error = error
            return None
        return self

    def press(self, *names):
        """Presses the keys together, the first first, and lets them go in the other order."""
        for name in names:
            self._keyboard.NotifyKeyboardKeysym(keysym(name), True)
        for name in reversed(names):
            self._keyboard.NotifyKeyboardKeysym(keysym(name), False)
        time.sleep(0.05)

    def click(self, x, y):
        """Clicks at that point of the screen, as a mouse would. The compositor moves a remote
        pointer only by steps, so it goes from the bottom right corner, which has no hot corner
        as the top left one has."""
        width, height = self.size
        self._keyboard.NotifyPointerMotionRelative(10000.0, 10000.0)
        self._keyboard.NotifyPointerMotionRelative(float(x - width + 1), float(y - height + 1))
        time.sleep(0.1)
        for pressed in (True, False):
            self._keyboard.NotifyPointerButton(BUTTON_LEFT, pressed)
        time.sleep(0.05)

    def type(self, *keys):
        """A key is a name in angle brackets, such as "<Tab>" or "<alt+y>"; anything else is
        text, typed a character at a time."""
        for key in keys:
            if key.startswith("<"):
                self.press(*key.strip("<>").split("+"))
            else:
                for character in key:
                    if character.isupper() or character in '~!@#$%^&*()_+{}|:"<>?':
                        self.press("shift", character)
                    else:
                        self.press(character)

    def picture(self, path):
        """The screen as it shows now, in the PNG file."""
        import dbus
        # The shell answers false when it could not draw the picture; it says why in its output.
        deadline = time.monotonic() + 10
        tries = 0
        while True:
            tries += 1
            try:
                done, _ = self._screenshot.Screenshot(False, False, str(path))
            except dbus.DBusException as error:
                raise AssertionError(f"the shell took no picture {path}: {_error(error)}; "
                                     f"{self.helper_name()}{self.log_tail()}") from None
            if done:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"the shell took no picture {path}: it answered false "
                                     f"{tries} times{self.log_tail()}")
            time.sleep(0.1)

    def helper_name(self):
        """Who holds the name of the shell's picture helper."""
        import dbus
        try:
            owner = self.bus.get_name_owner(HELPER)
        except dbus.DBusException as error:
            owner = f"nobody ({error.get_dbus_name()})"
        return f"{HELPER} is held by {owner}, and this connection is {self.bus.get_unique_name()}"

    def log_tail(self, lines=40):
        """The end of the shell's output, for a message on what it did not do."""
        if not self.log:
            return ""
        try:
            tail = Path(self.log).read_text(errors="replace").splitlines()[-lines:]
        except OSError as error:
            return f"\n(the shell's output cannot be read: {error})"
        return "\nThe shell's output ends:\n" + "\n".join(tail)


def _error(error):
    return f"{error.get_dbus_name()}: {error.get_dbus_message()}"


def _owned_folder(prefix, user):
    folder = Path(tempfile.mkdtemp(prefix=prefix))
    if user:
        os.chown(folder, user.pw_uid, user.pw_gid)
    return folder


def _run_as(user):
    return {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []} if user else {}


# A session bus as the desktop's, which also lets the test, root or not, talk to a user's shell.
BUS_CONFIGURATION = """<busconfig>
  <type>session</type>
  <listen>unix:path={address}</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _bus(address, user, output, environment):
    configuration = address.with_suffix(".conf")
    configuration.write_text(BUS_CONFIGURATION.format(address=address))
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={configuration}", "--nofork",
                            "--nopidfile"], **_run_as(user), stdout=output, stderr=output,
                           env=environment)
    wait_for(lambda: address.exists() or bus.poll() is not None, 10)
    assert bus.poll() is None, "dbus-daemon did not start"
    return bus


def _xwayland(shell):
    """The X display and authority file of the shell's Xwayland, once it runs."""
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and (entry / "stat").read_text().split()[3] == str(shell.pid):
                command = (entry / "cmdline").read_bytes().decode().split("\0")
                if command and command[0].endswith("Xwayland"):
                    display = next(word for word in command if re.fullmatch(r":\d+", word))
                    return display, command[command.index("-auth") + 1]
        except (OSError, IndexError, StopIteration, ValueError):
            pass
    return None


def _x11_socket_folder():
    """Xwayland listens in /tmp/.X11-unix, which the shell wants to find there, owned by root or
    by the user and open to all with the sticky bit, as a booted system makes it. A fresh root
    or an emptied /tmp has none."""
    folder = Path("/tmp/.X11-unix")
    with contextlib.suppress(FileExistsError):
        folder.mkdir()
        folder.chmod(0o1777)  # mkdir's mode passes through the umask.
    owner = folder.stat().st_uid
    if owner not in (0, os.geteuid()):
        raise RuntimeError(f"{folder} belongs to user {owner}, who made it on an unbooted machine: "
                           f"Xwayland takes it only from root or from this user")


def _lock_warning_seen(home, user):
    """The shell says once, in a session that GNOME's display manager did not start, that the
    screen cannot be locked, and marks that said in the user's data. A user has long seen it; a
    fresh home would have it shown at every start, where it holds back the notices that follow it
    and, once clicked away, leaves the next one unshown."""
    folder = home / ".local/share/gnome-shell"
    made = [parent for parent in (folder, *folder.parents) if not parent.exists()]
    folder.mkdir(parents=True, exist_ok=True)
    mark = folder / "lock-warning-shown"
    mark.touch()
    if user:
        for path in (*made, mark):
            os.chown(path, user.pw_uid, user.pw_gid)


# The title bar buttons of a user who turned them all on, which frames must leave out where a
# window cannot be minimised or maximised.
EVERY_BUTTON = "appmenu:minimize,maximize,close"


def _settings_portal(environment, output):
    """The user's desktop settings on the session bus, where a toolkit that draws its own frames
    reads them; run as whoever runs the test, which the bus lets own any name."""
    return subprocess.Popen([sys.executable, str(Path(__file__).with_name("settings_portal.py")),
                             EVERY_BUTTON], env=environment, stdout=output, stderr=output)


@contextlib.contextmanager
def gnome_desktop(x11=True, user=None, size="1280x800", log=None, every_button=False):
    """A headless GNOME session, as `user` (a pwd entry) or as whoever runs the test, with or
    without Xwayland, and with every_button, a user's title bar layout with every button. Gives
    a Desktop. The shell's output, with the compositor's window operations, goes to the log, by
    default in the session's runtime folder."""
    runtime = _owned_folder("zevra-runtime-", user)
    log = Path(log) if log else runtime / "shell.log"
    home = Path(user.pw_dir) if user else _owned_folder("zevra-desktop-home-", user)
    processes = []
    try:
        variables = {
            "XDG_RUNTIME_DIR": str(runtime),
            "WAYLAND_DISPLAY": "wayland-0",
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "GNOME",
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={runtime / 'bus'}",
        }
        environment = dict(variables, HOME=str(home), PATH=os.environ["PATH"],
                           LANG=os.environ.get("LANG", "C.UTF-8"),
                           DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={runtime / 'system_bus'}",
                           GSETTINGS_BACKEND="memory",
                           # The graphics driver keeps its shader cache below the home of the
                           # password database unless told otherwise, whatever HOME says.
                           MESA_SHADER_CACHE_DIR=str(home / ".cache/mesa_shader_cache"),
                           MUTTER_DEBUG="window-ops")
        output = open(log, "w")
        # The shell wants logind on a system bus: a private, empty one lets it start.
        processes.append(_bus(runtime / "system_bus", user, output, environment))
        processes.append(_bus(runtime / "bus", user, output, environment))
        if every_button:
            processes.append(_settings_portal(environment, output))
        width, height = map(int, size.split("x"))
        desktop = Desktop(variables, f"unix:path={runtime / 'bus'}", (width, height), log)
        _lock_warning_seen(home, user)
        if x11:
            _x11_socket_folder()
        arguments = ["--headless", "--wayland", "--virtual-monitor", size,
                     "--wayland-display", "wayland-0", *([] if x11 else ["--no-x11"])]
        shell = None
        for program in ("gnome-shell", "mutter"):
            if not shutil.which(program):
                continue
            shell = subprocess.Popen([program, *arguments], env=environment, cwd=home,
                                     stdout=output, stderr=output, **_run_as(user))
            processes.append(shell)
            socket = runtime / "wayland-0"
            with contextlib.suppress(AssertionError):
                wait_for(lambda: socket.exists() or shell.poll() is not None, START_SECONDS)
            if shell.poll() is None and socket.exists():
                break
        assert shell and shell.poll() is None, "neither GNOME's shell nor mutter started"
        if x11:
            display, authority = wait_for(lambda: _xwayland(shell), START_SECONDS)
            variables.update(DISPLAY=display, XAUTHORITY=authority)
        try:
            wait_for(desktop.connect, START_SECONDS)
        except AssertionError:
            last = desktop.last_error
            raise AssertionError(f"the shell's pictures and keyboard did not answer in "
                                 f"{START_SECONDS} s"
                                 f"{'' if last is None else ', the last time: ' + _error(last)}"
                                 f"{desktop.log_tail()}") from None
        if every_button:
            wait_for(lambda: desktop.bus.name_has_owner("org.freedesktop.portal.Desktop"), 10)
        time.sleep(1)
        desktop.press("Escape")  # The shell starts in its overview.
        yield desktop
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(runtime, ignore_errors=True)
        if not user:
            shutil.rmtree(home, ignore_errors=True)


class AccessibleTree:
    """The desktop's applications as a screen reader reads them, through AT-SPI."""

    def __init__(self, desktop):
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.variables["DBUS_SESSION_BUS_ADDRESS"]
        # A screen reader asks the toolkits for their trees by saying that it runs.
        status = desktop.bus.get_object("org.a11y.Bus", "/org/a11y/bus")
        status.Set("org.a11y.Status", "IsEnabled", True,
                   dbus_interface="org.freedesktop.DBus.Properties")
        status.Set("org.a11y.Status", "ScreenReaderEnabled", True,
                   dbus_interface="org.freedesktop.DBus.Properties")
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.atspi = Atspi

    def windows(self, pid):
        """The process's windows that show, from title to whether it has the keyboard."""
        Atspi = self.atspi
        found = {}
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            try:
                application = desktop.get_child_at_index(index)
                if application is None or application.get_process_id() != pid:
                    continue
                for number in range(application.get_child_count()):
                    window = application.get_child_at_index(number)
                    if window is None:  # It closed while it was being read.
                        continue
                    states = window.get_state_set()
                    if states.contains(Atspi.StateType.SHOWING):
                        active = states.contains(Atspi.StateType.ACTIVE)
                        found[window.get_name()] = found.get(window.get_name()) or active
            except gi_error():
                continue
        return found

    def window(self, pid, title):
        Atspi = self.atspi
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            try:
                application = desktop.get_child_at_index(index)
                if application is None or application.get_process_id() != pid:
                    continue
                for number in range(application.get_child_count()):
                    window = application.get_child_at_index(number)
                    if window is not None and window.get_name() == title and (
                            window.get_state_set().contains(Atspi.StateType.SHOWING)):
                        return window
            except gi_error():  # An application that has gone, as one of an earlier desktop.
                continue
        return None

    def shows_text(self, window, text):
        """Whether a part of the window that shows has that name."""
        showing = self.atspi.StateType.SHOWING

        def visit(node):
            if node is None or not node.get_state_set().contains(showing):
                return False
            return node.get_name() == text or any(
                visit(node.get_child_at_index(index)) for index in range(node.get_child_count()))
        try:
            return visit(window)
        except gi_error():
            return False

    def focusable_controls(self, window):
        """The window's controls that take the focus, as a screen reader names them: from the path
        of roles to each, its name."""
        Atspi = self.atspi
        found = {}
        # The parts of a table or a tab bar are named by their texts, which may be empty.
        parts = {Atspi.Role.TABLE_CELL, Atspi.Role.LIST_ITEM, Atspi.Role.TABLE_COLUMN_HEADER,
                 Atspi.Role.TABLE_ROW_HEADER, Atspi.Role.TREE_ITEM, Atspi.Role.PAGE_TAB,
                 Atspi.Role.MENU_ITEM, Atspi.Role.TABLE_ROW}

        def visit(node, path):
            states = node.get_state_set()
            role = node.get_role()
            here = f"{path}/{node.get_role_name()}"
            if (states.contains(Atspi.StateType.FOCUSABLE) and
                    states.contains(Atspi.StateType.SHOWING) and role not in parts):
                found[f"{here}#{len(found)}"] = node.get_name().strip()
            elif role == Atspi.Role.TABLE_COLUMN_HEADER:
                # Spoken as it stands: a title must not begin with blanks.
                name = node.get_name()
                found[f"{here}#{len(found)}"] = "" if name != name.strip() else name or "-"
            if role in parts:
                return
            for index in range(node.get_child_count()):
                child = node.get_child_at_index(index)
                if child is not None:
                    visit(child, here)

        visit(window, "")
        return found


def gi_error():
    from gi.repository import GLib
    return GLib.Error

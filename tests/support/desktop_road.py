"""Walks the example page's main road on GNOME's shell, headless on Wayland, with keys alone:

    PYTHONPATH=tests python3 -m support.desktop_road chromium|firefox FOLDER [--x11]

The agent gets the environment that the service gives it in a Wayland session, so that Qt opens on
the compositor; with --x11 it is told to use Xwayland. Keys go through the compositor, and the focus
is never forced: each dialog must come up with the keyboard. At each dialog the accessible tree is
read through AT-SPI, and every control that takes the focus must have a name. A picture of each
step goes to FOLDER.
"""

import argparse
import contextlib
import os
import sys
import tempfile
import time
from pathlib import Path

from practice.authority import Authority
from practice.web_site import PROGRAM_FOLDER, Site
from support import wait_for
from support.agent import Agent, data_folder, make_credentials
from support.browser import browser_of
from support.desktop import AccessibleTree, gnome_desktop
from support.main_road import SELECTION, Walk, file_name, main_road

# On the page, right of its answers and away from every dialog, and the shell's notices, on the
# 1280x800 screen.
ON_THE_PAGE = (1230, 760)
NOTICE = (640, 75)
CAPS_LOCK = "Caps Lock 켜짐"

# What the service passes of a session, besides the account's own.
SESSION_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR",
                     "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS")


class DesktopScreen:
    """The agent's dialogs as a screen reader sees them, answered through the compositor."""

    def __init__(self, desktop, tree, pid):
        self.desktop, self.tree, self.pid = desktop, tree, pid
        self.controls = {}

    def windows(self):
        return self.tree.windows(self.pid)

    def wait_for(self, title):
        """The dialog, once it is on the screen with the keyboard."""
        try:
            wait_for(lambda: self.windows().get(title), 60)
        except AssertionError:
            raise AssertionError(f"no window {title!r} with the keyboard among "
                                 f"{self.windows()}") from None
        window = self.tree.window(self.pid, title)
        self.controls.setdefault(title, {}).update(self.tree.focusable_controls(window))
        time.sleep(0.3)  # Until the dialog has drawn itself, for the picture.
        return window

    def type(self, title, *keys):
        window = self.wait_for(title)
        self.desktop.type(*keys)
        return window

    def answer(self, title, *keys):
        window = self.type(title, *keys)
        showing = self.tree.atspi.StateType.SHOWING
        wait_for(lambda: not _shows(window, showing), 60)


def every_control_named(screen):
    """Whether every control that took the focus in the dialogs seen has a name; each dialog's
    names are printed."""
    named = True
    for title, controls in screen.controls.items():
        print(f"{title}: {', '.join(name or '(no name)' for name in controls.values())}")
        named = named and all(controls.values())
    return named


def _shows(window, showing):
    try:
        return window.get_state_set().contains(showing)
    except Exception:  # An accessible that has gone cannot be asked.
        return False


# Besides the first question, those set aside once: one asked over another of the agent's
# dialogs, and the file dialog.
SET_ASIDE = {"주의", "내보내기"}


class DesktopWalk(Walk):
    """The main road, where the first question, a question over another and the file dialog are
    each set aside once by a click on the page and found again through the shell."""

    caps_lock_seen = False
    x11 = False

    def __init__(self, *arguments):
        super().__init__(*arguments)
        self.to_set_aside = None  # The first question, whatever it is, then those of SET_ASIDE.

    def picture(self, name):
        self.pictures += 1
        path = self.folder / f"{self.pictures:02}-{name}.png"
        self.screen.desktop.picture(path)
        print(f"  {path.name}", flush=True)

    def dialog(self, title, *keys, closes=True):
        if self.to_set_aside is None:
            self.to_set_aside = {title, *SET_ASIDE}
        if title in self.to_set_aside:
            self.to_set_aside.remove(title)
            try:
                self.find_after_click_on_page(title)
            except AssertionError:
                self.picture("no-" + file_name(title))
                raise
        super().dialog(title, *keys, closes=closes)

    def find_after_click_on_page(self, title):
        """A click on the page takes the keyboard from the question. On Xwayland the question
        stays above the page, and a click on it gives it the keyboard again; on Wayland the shell
        names it, or the dialog beneath it, in a notice, and a click on the notice does."""
        window = self.screen.wait_for(title)
        self.screen.desktop.click(*ON_THE_PAGE)
        try:
            wait_for(lambda: self.screen.windows().get(title) is False, 10)
        except AssertionError:
            raise AssertionError(f"{title!r} kept the keyboard after a click on the page, "
                                 f"among {self.screen.windows()}") from None
        time.sleep(1)  # Until a notice has come down.
        self.picture("clicked-on-the-page")
        if self.x11:
            where = window.get_extents(self.screen.tree.atspi.CoordType.SCREEN)
            target = (where.x + 8, where.y + 8)  # In its margin, on no control.
        else:
            target = NOTICE
        # A busy machine's shell may bring its notice down later than that: the user who finds
        # nothing under the first click clicks again.
        for _ in range(3):
            self.screen.desktop.click(*target)
            with contextlib.suppress(AssertionError):
                wait_for(lambda: self.screen.windows().get(title), 3)
                return
        raise AssertionError(f"{title!r} did not get the keyboard again by three clicks on "
                             f"{target}")

    def click(self, label):
        if label == "Sign":
            self.screen.desktop.press("Caps_Lock")  # On before the question comes.
        super().click(label)

    def choose(self, password):
        if not self.caps_lock_seen:
            self.caps_lock_seen = True
            self.warned_of_caps_lock()
        super().choose(password)

    def warned_of_caps_lock(self):
        """Caps Lock, on before the selection opened, is warned about without a key, and the
        warning goes when it is turned off."""
        window = self.screen.wait_for(SELECTION)
        try:
            wait_for(lambda: self.screen.tree.shows_text(window, CAPS_LOCK), 10)
        except AssertionError:
            self.picture("no-caps-lock-warning")
            raise AssertionError("Caps Lock, on as the selection opened, was not warned of")
        self.picture("caps-lock-warned")
        self.screen.desktop.press("Caps_Lock")
        wait_for(lambda: not self.screen.tree.shows_text(window, CAPS_LOCK), 10)

    def view(self, title):
        """From the list to the button that shows the certificate: viewing takes no password."""
        self.dialog(title, "<Tab>", "<Return>", closes=False)


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    arguments.add_argument("browser", choices=["chromium", "firefox"])
    arguments.add_argument("folder", type=Path)
    arguments.add_argument("--x11", action="store_true", help="Qt on Xwayland")
    options = arguments.parse_args()
    options.folder.mkdir(parents=True, exist_ok=True)
    with contextlib.ExitStack() as running:
        home = Path(running.enter_context(tempfile.TemporaryDirectory(prefix="zevra-road-")))
        desktop = running.enter_context(gnome_desktop(log=home / "shell.log", every_button=True))
        for name in ("QT_QPA_PLATFORM", *SESSION_VARIABLES):
            os.environ.pop(name, None)
        os.environ.update(desktop.variables)
        if options.x11:
            os.environ["QT_QPA_PLATFORM"] = "xcb"
        os.environ.update(ZEVRA_HOME=str(home), no_proxy="*", TZ="KST-9",
                          XDG_CONFIG_HOME=str(home / "home/.config"),
                          XDG_CACHE_HOME=str(home / "home/.cache"))
        (home / "media/E").mkdir(parents=True)  # A removable disk, for the copy.
        tree = AccessibleTree(desktop)
        authority = running.enter_context(Authority(home / "authority"))
        authority.write_client_configuration(data_folder() / PROGRAM_FOLDER)
        agent = running.enter_context(Agent(make_credentials(home / "credentials")))
        site = running.enter_context(Site(authority, agent))
        browser = running.enter_context(browser_of(options.browser, home, agent, headless=False))
        browser.get(site.url)
        screen = DesktopScreen(desktop, tree, agent.process.pid)
        walk = DesktopWalk(browser, screen, options.folder)
        walk.x11 = options.x11
        wait_for(lambda: walk.value("reference"), 60)
        main_road(walk, home)
        if not every_control_named(screen):
            raise SystemExit("controls without a name")
    print("The whole road was walked.")


if __name__ == "__main__":
    sys.exit(main())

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
from support.main_road import Walk, main_road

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


def _shows(window, showing):
    try:
        return window.get_state_set().contains(showing)
    except Exception:  # An accessible that has gone cannot be asked.
        return False


class DesktopWalk(Walk):
    def picture(self, name):
        self.pictures += 1
        path = self.folder / f"{self.pictures:02}-{name}.png"
        self.screen.desktop.picture(path)
        print(f"  {path.name}", flush=True)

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
        desktop = running.enter_context(gnome_desktop(log=home / "shell.log"))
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
        wait_for(lambda: walk.value("reference"), 60)
        main_road(walk, home)
        unnamed = False
        for title, controls in screen.controls.items():
            print(f"{title}: {', '.join(name or '(no name)' for name in controls.values())}")
            unnamed = unnamed or not all(controls.values())
        if unnamed:
            raise SystemExit("controls without a name")
    print("The whole road was walked.")


if __name__ == "__main__":
    sys.exit(main())

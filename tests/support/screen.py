"""A user at the virtual screen, who sees a program's windows and types into them."""

import os
import subprocess

from support import BUILD_DIR, wait_for


def xdotool(*arguments):
    # Bounded, so that an X server that stopped answering fails the test instead of holding it.
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                          timeout=60).stdout


class Screen:
    def __init__(self, process):
        self.pid = process.pid

    def windows(self):
        """The program's visible windows, from id to title."""
        found = xdotool("search", "--onlyvisible", "--pid", str(self.pid)).split()
        return {window: xdotool("getwindowname", window).strip() for window in found}

    def wait_for(self, title):
        def matching():
            return [window for window, name in self.windows().items() if name == title]
        try:
            return wait_for(matching, 60)[-1]
        except AssertionError:
            raise AssertionError(f"no window {title!r} among {self.windows()}") from None

    def type(self, title, *keys):
        """Types into the window with that title. A key is a name in angle brackets, such as
        "<Tab>"; anything else is text."""
        window = self.wait_for(title)
        xdotool("windowfocus", "--sync", window)
        for key in keys:
            if key.startswith("<"):
                xdotool("key", key.strip("<>"))
            else:
                xdotool("type", "--delay", "1", key)
        return window

    def answer(self, title, *keys):
        """Types, and waits until the window has closed."""
        window = self.type(title, *keys)
        wait_for(lambda: window not in self.windows(), 60)


def save_picture(name):
    """Saves the whole screen as name.png in the folder that ZEVRA_SCREENSHOTS names, if any."""
    folder = os.environ.get("ZEVRA_SCREENSHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run([BUILD_DIR / "tests/grab_screen", os.path.join(folder, f"{name}.png")],
                       check=True)

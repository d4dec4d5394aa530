"""The main road on GNOME's shell, headless on Wayland, with keys alone through the compositor:
each dialog comes up with the keyboard, and every control that takes the focus has a name that a
screen reader speaks."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from support import SOURCE_DIR
from support.browser import screenshots_of


@pytest.mark.parametrize("browser, platform", [("chromium", "wayland"), ("firefox", "wayland"),
                                               ("firefox", "xcb")])
def test_the_road_is_walked_by_keys_and_every_dialog_is_named(home, browser, platform):
    if not (shutil.which("gnome-shell") or shutil.which("mutter")):
        pytest.skip("neither GNOME's shell nor mutter is installed")
    pictures = screenshots_of(f"desktop-{browser}-{platform}", home)
    command = [sys.executable, "-m", "support.desktop_road", browser, str(pictures),
               *(["--x11"] if platform == "xcb" else [])]
    environment = dict(os.environ, PYTHONPATH=f"{SOURCE_DIR / 'tests'}:{SOURCE_DIR}")
    walked = subprocess.run(command, cwd=SOURCE_DIR / "tests", env=environment, text=True,
                            capture_output=True, timeout=280)
    if walked.returncode != 0:
        # The reason comes before the end of the shell's log, which can be long: all of it.
        print(walked.stdout)
        print(walked.stderr, file=sys.stderr)
    assert walked.returncode == 0, "the road was not walked: its output is above"
    assert "The whole road was walked." in walked.stdout
    assert len(list(Path(pictures).glob("*.png"))) >= 40

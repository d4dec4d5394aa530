"""Windows on GNOME's Wayland that go off the screen while the compositor answers their frames."""

import os
import shutil
import subprocess

import pytest

from support import BUILD_DIR
from support.desktop import gnome_desktop

SKIPPED = 77


# Qt's thread for frame events is held as the compositor's answer comes in, and the window goes
# meanwhile: the program must neither abort nor crash, whether the window is hidden or destroyed.
def test_windows_go_off_the_screen_while_their_frames_are_answered(home):
    if not (shutil.which("gnome-shell") or shutil.which("mutter")):
        pytest.skip("neither GNOME's shell nor mutter is installed")
    with gnome_desktop(x11=False) as desktop:
        environment = dict(os.environ, **desktop.variables)
        environment.pop("QT_QPA_PLATFORM", None)
        shown = subprocess.run([BUILD_DIR / "tests/hide_while_framing", "20"], env=environment,
                               capture_output=True, text=True, timeout=120)
    if shown.returncode == SKIPPED:
        pytest.skip(shown.stdout.strip())
    assert shown.returncode == 0, shown.stdout + shown.stderr
    assert "20 windows went off the screen while drawing" in shown.stdout

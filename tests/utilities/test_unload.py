"""jxQMUtil: ending the agent's copies, and driving a service."""

import os
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import pytest

from support.installation import ended
from support.screen import Screen, save_picture


def util(bin_folder, *arguments, **options):
    return subprocess.run([bin_folder / "jxQMUtil", *arguments], capture_output=True, text=True,
                          timeout=120, **options)


def test_unload_with_nothing_running_succeeds_without_asking(bin_folder):
    assert util(bin_folder, "/unload").returncode == 0


def test_silent_unload_ends_every_copy_even_one_that_ignores_closing(bin_folder, programs):
    closing = programs.start(bin_folder / "jxQM")
    stubborn = programs.start(bin_folder / "jxQM", preexec_fn=lambda: signal.signal(
        signal.SIGTERM, signal.SIG_IGN))
    assert util(bin_folder, "/unload", "/silent").returncode == 0
    assert ended(closing, 1) and ended(stubborn, 1)
    assert closing.returncode == -signal.SIGTERM and stubborn.returncode == -signal.SIGKILL


def test_a_copy_elsewhere_is_not_ended(bin_folder, programs, tmp_path):
    other = tmp_path / "jxQM"
    other.write_bytes((bin_folder / "jxQM").read_bytes())
    other.chmod(0o755)
    process = programs.start(other)
    assert util(bin_folder, "/unload", "/silent").returncode == 0
    assert process.poll() is None


def test_without_a_display_a_running_copy_cannot_be_confirmed(bin_folder, programs):
    process = programs.start(bin_folder / "jxQM")
    result = util(bin_folder, "/unload")
    assert result.returncode == 1 and process.poll() is None


@pytest.mark.parametrize("key, status", [("<Return>", 0), ("<Escape>", 1)])
def test_the_dialog_ends_the_copies_on_ok_and_nothing_on_cancel(display, bin_folder, programs, key,
                                                                status):
    process = programs.start(bin_folder / "jxQM")
    utility = subprocess.Popen([bin_folder / "jxQMUtil", "/unload"],
                               env=dict(os.environ, LANG="C.UTF-8"))
    screen = Screen(utility)
    screen.wait_for("Terminate Halvoren")
    if status == 0:
        save_picture("unload")
    screen.answer("Terminate Halvoren", key)
    assert utility.wait(30) == status
    assert ended(process, 1) == (status == 0)


def test_the_dialog_ends_no_program_that_took_a_listed_id_before_ok(display, bin_folder, tmp_path):
    # A process namespace of its own, where the test chooses which program gets the freed id.
    other = tmp_path / "other"
    shutil.copy("/bin/sleep", other)
    result = subprocess.run(
        ["unshare", "--map-root-user", "--pid", "--fork", "--mount-proc", sys.executable, "-B",
         Path(__file__).with_name("reused_process_id.py"), bin_folder, other],
        capture_output=True, text=True, timeout=120)
    assert result.stdout.strip() == "ran on", result.stderr


def service_settings(home, state):
    control = home / "systemctl"
    control.write_text(f'#!/bin/sh\necho "$@" >>{home}/asked\n'
                       f'case "$1" in show) echo {state};; esac\n')
    control.chmod(0o755)
    (home / "etc/zevra").mkdir(parents=True)
    (home / "units").mkdir()
    (home / "etc/zevra/zevra.conf").write_text(
        f"[service]\ncontrolProgram={control}\nunitFolder={home / 'units'}\n")


@pytest.mark.parametrize("state, arguments, status, asked", [
    ("inactive", ["/name", "cups", "/cmd", "STOP"], 0,
     ["stop --no-block cups.service", "show --property=ActiveState --value cups.service"]),
    ("inactive", ["/name", "cups", "/cmd", "Start"], 0,
     ["show --property=ActiveState --value cups.service", "start --no-block cups.service"]),
    ("active", ["/name", "cups", "/cmd", "start"], 1,
     ["show --property=ActiveState --value cups.service"]),
    ("inactive", ["/name", "cups", "/cmd", "restart"], 1, []),
    ("inactive", ["/name", "../../etc/passwd", "/cmd", "delete"], 1, []),
    ("inactive", ["/cmd", "stop"], 1, []),
    ("inactive", ["/NAME", "cups", "/cmd", "stop"], 1, []),
])
def test_drives_a_service_by_name(home, bin_folder, state, arguments, status, asked):
    service_settings(home, state)
    assert util(bin_folder, *arguments).returncode == status
    log = home / "asked"
    assert (log.read_text().splitlines() if log.exists() else []) == asked


def test_delete_removes_the_unit(home, bin_folder):
    service_settings(home, "inactive")
    unit = home / "units/cups.service"
    unit.write_text("[Service]\n")
    assert util(bin_folder, "/name", "cups", "/cmd", "delete").returncode == 0
    assert not unit.exists()
    assert util(bin_folder, "/name", "cups", "/cmd", "delete").returncode == 1


def test_delete_removes_nothing_outside_the_unit_folder(home, bin_folder):
    service_settings(home, "inactive")
    (home / "units/cups.service.d").mkdir()
    victim = home / "victim.txt"
    victim.write_text("kept\n")
    assert util(bin_folder, "/name", "cups.service.d\\..\\..\\victim.txt",
                "/cmd", "delete").returncode == 1
    assert victim.exists()

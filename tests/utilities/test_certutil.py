"""jxQMCertUtil: the agent's root into ca-certificates, the user's NSS database and Firefox."""

import fcntl
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from support import BUILD_DIR, wait_for
from support.agent import Agent, use_credentials
from support.installation import ended, open_folder
from support.screen import Screen, save_picture

NICKNAME = "ZEVRA Global Root CA"


@pytest.fixture(autouse=True)
def one_run_at_a_time():
    """The utility closes every Firefox of the machine, also the stand-ins of another run of these
    tests, which would then see starts and ends of their own that they did not cause. Runs on one
    machine take turns, test by test."""
    with open(os.path.join(tempfile.gettempdir(), "zevra-firefox-tests.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def nss(database, *arguments):
    return subprocess.run(["certutil", "-d", database, *arguments], capture_output=True,
                          text=True, check=True).stdout


@pytest.fixture
def machine(home, credentials):
    use_credentials(credentials)
    update = home / "update-ca-certificates"
    update.write_text(f"#!/bin/sh\necho updated >>{home}/updates\n")
    update.chmod(0o755)
    (home / "etc/zevra").mkdir(parents=True)
    (home / "etc/zevra/zevra.conf").write_text(f"[certutil]\nupdateProgram={update}\n")
    profiles = {
        "native": home / "home/.mozilla/firefox/a1b2.default-release",
        "snap": home / "home/snap/firefox/common/.mozilla/firefox/c3d4.default",
        "legacy": home / "home/.mozilla/firefox/old.default",
    }
    for name, folder in profiles.items():
        folder.mkdir(parents=True)
        nss(("dbm:" if name == "legacy" else "sql:") + str(folder), "-N", "--empty-password")
    not_a_profile = home / "home/.mozilla/firefox/Crash Reports"
    not_a_profile.mkdir()
    (not_a_profile / "events").write_text("")
    return profiles


def cert_util(*arguments, **options):
    return subprocess.run([BUILD_DIR / "bin/jxQMCertUtil", *arguments], capture_output=True,
                          text=True, timeout=120, **options)


def listed(folder, kind="sql:"):
    return NICKNAME in nss(kind + str(folder), "-L")


def test_without_firefox_the_root_goes_everywhere_once(home, machine, credentials):
    assert cert_util().returncode == 0
    root = (credentials / "jxQMCA.crt").read_text()
    store = home / "usr/local/share/ca-certificates/zevra-jxQMCA.crt"
    assert store.read_text() == root
    assert "C,," in nss(f"sql:{home / 'home/.pki/nssdb'}", "-L")
    assert listed(machine["native"]) and listed(machine["snap"])
    assert listed(machine["legacy"]) and listed(machine["legacy"], "dbm:")
    assert os.listdir(home / "home/.mozilla/firefox/Crash Reports") == ["events"]
    assert cert_util().returncode == 0
    assert (home / "updates").read_text() == "updated\n"


def test_chromium_then_trusts_the_agent(home, machine, credentials):
    assert cert_util("/quick").returncode == 0
    with Agent(credentials) as agent:
        arguments = ["--headless=new", "--no-sandbox", f"--user-data-dir={home / 'chromium'}",
                     "--no-first-run", "--no-proxy-server", "--dump-dom", agent.url + "/"]
        result = subprocess.run(["chromium", *arguments], capture_output=True, text=True,
                                timeout=120, env=dict(os.environ, HOME=str(home / "home")))
    assert "ERR_CERT" not in result.stdout + result.stderr
    assert result.stdout.strip()


@pytest.fixture
def browser():
    """A stand-in Firefox that anybody may run, which notes its starts in "starts" beside it."""
    folder = open_folder("zevra-firefox-")
    folder.chmod(0o777)
    program = folder / "firefox"
    shutil.copy(BUILD_DIR / "tests/browser/firefox", program)
    yield program
    # Until the copies that the utility started have gone: the next run would see them as running.
    # A start still under way when a test failed early may come after the first round, but not
    # after the folder has gone.
    wait_for(lambda: not kill_all(program))
    shutil.rmtree(folder, ignore_errors=True)
    wait_for(lambda: not kill_all(program))


def kill_all(program):
    """Kills each process that runs program, also once it is deleted; a zombie runs nothing. True
    when there were some."""
    found = False
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "exe") in (str(program),
                                                                       f"{program} (deleted)"):
                found = True
                os.kill(int(entry.name), signal.SIGKILL)
        except OSError:
            pass
    return found


def test_without_a_display_a_running_firefox_is_named_and_left_alone(
        home, machine, programs, browser):
    firefox = programs.start(browser)
    result = cert_util()
    assert result.returncode == 0, result.stderr
    assert "without a display nobody can be asked" in result.stderr
    assert not ended(firefox, 0.5) and not listed(machine["native"])
    assert (home / "usr/local/share/ca-certificates/zevra-jxQMCA.crt").exists()


@pytest.mark.parametrize("noexec", [False, True])
def test_silent_closes_firefox_writes_and_starts_it_once_again(machine, programs, browser,
                                                               noexec):
    first = programs.start(browser)
    second = programs.start(browser, preexec_fn=lambda: signal.signal(signal.SIGTERM,
                                                                      signal.SIG_IGN))
    assert cert_util("/silent", *(["/noexec"] if noexec else [])).returncode == 0
    assert ended(first, 1) and ended(second, 1)
    assert listed(machine["native"])
    starts = browser.with_name("starts")
    if noexec:
        assert starts.read_text() == f"{os.getuid()}\n" * 2
    else:
        wait_for(lambda: starts.read_text().count("\n") == 3)


def test_for_the_sudo_caller_the_databases_stay_theirs_and_firefox_restarts_as_them(
        machine, programs, browser, test_user):
    as_user = {"user": test_user.pw_uid, "group": test_user.pw_gid, "extra_groups": []}
    profile = Path(test_user.pw_dir) / ".mozilla/firefox/u1.default"
    subprocess.run(["mkdir", "-p", profile], check=True, **as_user)
    subprocess.run(["certutil", "-N", "--empty-password", "-d", f"sql:{profile}"], check=True,
                   **as_user)
    firefox = programs.start(browser, **as_user)
    sudo = dict(os.environ, SUDO_UID=str(test_user.pw_uid))
    assert cert_util("/silent", env=sudo).returncode == 0
    assert ended(firefox, 1) and listed(profile)
    user_database = Path(test_user.pw_dir) / ".pki/nssdb"
    assert NICKNAME in nss(f"sql:{user_database}", "-L")
    for file in (profile / "cert9.db", user_database / "cert9.db", user_database.parent):
        assert file.stat().st_uid == test_user.pw_uid, file
    starts = browser.with_name("starts")
    wait_for(lambda: starts.read_text() == f"{test_user.pw_uid}\n" * 2)


def unused_user_id():
    return next(uid for uid in range(59000, 60000) if uid not in {u.pw_uid for u in pwd.getpwall()})


@pytest.mark.parametrize("owner", ["undumpable", "without an account"])
def test_as_root_a_closed_firefox_restarts_as_its_real_owner_or_not_at_all(
        machine, programs, browser, test_user, owner):
    undumpable = owner == "undumpable"
    user = test_user.pw_uid if undumpable else unused_user_id()
    firefox = programs.start(browser, user=user, group=test_user.pw_gid, extra_groups=[],
                             env=dict(os.environ, **({"BROWSER_UNDUMPABLE": "1"} if undumpable
                                                     else {})))
    assert cert_util("/silent").returncode == 0
    assert ended(firefox, 1)
    starts = browser.with_name("starts")
    if undumpable:
        wait_for(lambda: starts.read_text() == f"{user}\n" * 2)
    else:
        time.sleep(1)
        assert starts.read_text() == f"{user}\n"


def test_with_firefox_running_the_dialog_asks_and_ignore_writes_nothing(display, machine,
                                                                        programs, browser):
    programs.start(browser)
    utility = subprocess.Popen([BUILD_DIR / "bin/jxQMCertUtil"],
                               env=dict(os.environ, LANG="C.UTF-8"))
    screen = Screen(utility)
    screen.wait_for("Searching Mozilla browsers which are running.")
    save_picture("certutil")
    window = screen.wait_for("Searching Mozilla browsers which are running.")
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Tab", "Tab", "Tab",
                    "space"])
    screen.answer("jxQMCertUtil", "<Return>")
    assert utility.wait(30) == 0
    assert not listed(machine["native"])

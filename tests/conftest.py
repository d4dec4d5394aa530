"""Fixtures that every Python test can use."""

import contextlib
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from support import BUILD_DIR, SHARED_DATA, devices, virtual_display
from support.agent import Agent, make_credentials
from support.installation import needs_root, open_build, open_folder

# The exit code of a file whose every case skipped, which ctest then counts as skipped rather than
# passed (SKIP_RETURN_CODE in cmake/Zevra.cmake). pytest gives it no meaning of its own.
ALL_SKIPPED = 77


def pytest_configure(config):
    """The test files' folders go in a throwaway folder of this run instead of pytest's own
    below the temporary folder, which keeps the last runs' files."""
    if config.option.basetemp is None:
        config.option.basetemp = tempfile.mkdtemp(prefix="zevra-pytest-")
        config.add_cleanup(lambda: shutil.rmtree(config.option.basetemp, ignore_errors=True))


def pytest_collection_modifyitems(config, items):
    """ZEVRA_PYTEST_PART=k/n keeps every n-th case from the k-th: ctest runs a long file as n
    tests side by side."""
    part = os.environ.get("ZEVRA_PYTEST_PART")
    if not part:
        return
    k, n = (int(number) for number in part.split("/"))
    config.hook.pytest_deselected(
        items=[item for index, item in enumerate(items) if index % n != k - 1])
    items[:] = items[k - 1::n]


def pytest_sessionfinish(session, exitstatus):
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    outcomes = reporter.stats if reporter else {}
    if exitstatus == 0 and outcomes.get("skipped") and not outcomes.get("passed"):
        session.exitstatus = ALL_SKIPPED


@pytest.fixture(autouse=True)
def home(tmp_path, monkeypatch):
    """A fresh folder that is ZEVRA_HOME and the working folder, away from the user's screen and
    from the user's own settings, which Qt and the browsers would otherwise write."""
    monkeypatch.setenv("ZEVRA_HOME", str(tmp_path))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "home/.config"))
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "home/.cache"))
    monkeypatch.setenv("TZ", "KST-9")
    monkeypatch.setenv("no_proxy", "*")
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        monkeypatch.delenv(name, raising=False)
    if "XDG_RUNTIME_DIR" not in os.environ:
        # Else Qt makes one in the temporary folder, and leaves it there.
        (tmp_path / "session").mkdir(mode=0o700)
        monkeypatch.setenv("XDG_RUNTIME_DIR", str(tmp_path / "session"))
    monkeypatch.chdir(tmp_path)
    return tmp_path


@pytest.fixture
def display(home, monkeypatch):
    """A virtual screen, named in DISPLAY."""
    with virtual_display() as name:
        monkeypatch.setenv("DISPLAY", name)
        yield name


@pytest.fixture(scope="module")
def install_prefix(tmp_path_factory):
    """The build installed, as `cmake --install` lays it out, below an opt/zevra of its own."""
    prefix = tmp_path_factory.mktemp("installed") / "opt/zevra"
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                   capture_output=True)
    return prefix


@pytest.fixture
def authority(tmp_path_factory):
    """A practice authority of the test's own."""
    from practice.authority import Authority

    with Authority(tmp_path_factory.mktemp("authority")) as running:
        yield running


@pytest.fixture
def card(monkeypatch):
    """The practice card in the reader of a private pcscd."""
    with devices.practice_card(monkeypatch.setenv) as inserted:
        yield inserted


@pytest.fixture
def token(tmp_path_factory, monkeypatch):
    """An empty SoftHSM2 token of the test's own."""
    return devices.SoftToken(tmp_path_factory.mktemp("token"), monkeypatch.setenv)


@pytest.fixture
def shared_data():
    if not SHARED_DATA.exists():
        pytest.skip(f"{SHARED_DATA} is absent")
    return SHARED_DATA


@pytest.fixture(scope="session")
def credentials(tmp_path_factory):
    """A folder with the agent's credentials."""
    folder = tmp_path_factory.mktemp("credentials")
    with pytest.MonkeyPatch.context() as patch:
        patch.setenv("ZEVRA_HOME", str(folder))
        return make_credentials(folder)


@pytest.fixture
def agent(home, credentials):
    """A running jxQM on a free port. Ask for `display` first if it is to show dialogs."""
    with Agent(credentials) as running:
        yield running


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport():
    report = (yield).get_result()
    if report.skipped and os.environ.get("CI") == "true":
        report.outcome = "failed"
        report.longrepr = f"a skip is a failure in CI: {report.longrepr}"


@pytest.fixture(scope="session")
def test_user():
    """An account with a home and agent credentials of its own, for tests that act as root for a
    user. Each test process has its own."""
    needs_root()
    name = f"zevra{os.getpid()}"
    home = open_folder("zevra-user-")
    subprocess.run(["userdel", name], capture_output=True)
    subprocess.run(["useradd", "-M", "-d", home, "-s", "/bin/sh", name], check=True)
    account = pwd.getpwnam(name)
    os.chown(home, account.pw_uid, account.pw_gid)
    setup = open_build("zevra-setup-", ["jxQMSetup"])
    subprocess.run([setup / "bin/jxQMSetup"], check=True, capture_output=True,
                   user=account.pw_uid, group=account.pw_gid, extra_groups=[],
                   env={"HOME": str(home), "PATH": os.environ["PATH"]}, cwd=home)
    shutil.rmtree(setup)
    (home / ".local/share/zevra/zevra.conf").write_text("[agent]\nport=0\n")
    yield account
    end_processes_of(account.pw_uid)
    subprocess.run(["userdel", name], capture_output=True)
    shutil.rmtree(home, ignore_errors=True)


def end_processes_of(uid):
    """Ends what a test left running as the account, which would otherwise outlive it and write
    into its removed home, or keep userdel from removing it. Only processes of this machine's own
    process namespace: a container's users may have the same number, and are none of ours."""
    ours = os.readlink("/proc/self/ns/pid")
    for _ in range(50):
        running = [int(entry.name) for entry in Path("/proc").iterdir()
                   if entry.name.isdigit() and _owner(entry) == uid
                   and _namespace(entry) == ours]
        if not running:
            return
        for pid in running:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        time.sleep(0.1)


def _namespace(process):
    with contextlib.suppress(OSError):
        return os.readlink(process / "ns/pid")
    return None


def _owner(process):
    """The real user of a process, also of one that is not dumpable, whose entry root owns."""
    with contextlib.suppress(OSError):
        for line in (process / "status").read_text().splitlines():
            if line.startswith("Uid:"):
                return int(line.split()[1])
    return None

"""The service run in the foreground, with its login source and control program from settings."""

import contextlib
import multiprocessing
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import traceback
import types
from pathlib import Path

import pytest

from practice.authority import Authority
from practice.web_site import PROGRAM_FOLDER, Site
from support import BUILD_DIR, virtual_display, wait_for
from support.browser import (Firefox, SeleniumPage, chromium_profile, first_started_profile,
                             screenshots_of)
from support.desktop import AccessibleTree, gnome_desktop
from support.desktop_road import DesktopScreen, DesktopWalk, every_control_named
from support.installation import Signer
from support.main_road import main_road

# A sweep runs six seconds after the start and then at least six seconds apart.
SWEEP = 6.5


def status_ids(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return {int(value) for value in line.split()[1:]}
    return set()


def environment(pid):
    return dict(item.split("=", 1) for item in
                Path(f"/proc/{pid}/environ").read_bytes().decode().split("\0") if "=" in item)


@pytest.fixture
def running(installation):
    service = installation.start()
    yield installation
    service.send_signal(signal.SIGTERM)
    assert service.wait(10) == 0


def test_starts_the_signed_agent_as_the_user_and_again_after_a_kill(running, test_user):
    running.log_on(test_user.pw_name, DISPLAY=":77", XDG_SESSION_TYPE="x11")
    first = wait_for(running.started_agents, 20)[0]
    assert status_ids(first, "Uid") == {test_user.pw_uid}
    assert status_ids(first, "Gid") == {test_user.pw_gid}
    assert status_ids(first, "Groups") == {test_user.pw_gid}
    variables = environment(first)
    assert variables["HOME"] == test_user.pw_dir and variables["USER"] == test_user.pw_name
    assert variables["DISPLAY"] == ":77" and "ZEVRA_HOME" not in variables
    assert Path(f"/proc/{first}/cmdline").read_bytes() == str(running.agent).encode() + b"\0"
    time.sleep(SWEEP)
    assert running.agents() == [first]

    os.kill(first, signal.SIGKILL)
    second = wait_for(lambda: [pid for pid in running.started_agents() if pid != first], 20)[0]
    assert status_ids(second, "Uid") == {test_user.pw_uid}


def qt_platform(pid):
    """The Qt platform that the process has loaded, if any yet. Qt reads every platform plugin's
    description from a mapping of its file before it loads the one chosen: only a plugin whose
    code is mapped counts."""
    loaded = set()
    for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
        fields = line.split()
        if len(fields) >= 6 and "x" in fields[1]:
            loaded.add(Path(fields[5]).name)
    for name, library in (("wayland", "libqwayland-generic.so"), ("xcb", "libqxcb.so")):
        if library in loaded:
            return name
    return None


@contextlib.contextmanager
def session_of(kind, user):
    """The display variables of a session of that kind, as the desktop gives them, while it runs."""
    if kind == "x11":
        with virtual_display() as display:
            yield {"DISPLAY": display, "XDG_SESSION_TYPE": "x11"}
    else:
        with gnome_desktop(x11=kind == "wayland with xwayland", user=user) as desktop:
            yield desktop.variables


# The agent that the service starts opens its dialogs where the session shows them: on an X server
# under X, on the compositor under Wayland, whether or not an X server runs beside it, and on
# Xwayland where the user chose X for the session's Qt programs.
@pytest.mark.parametrize("kind, chosen, expected", [
    ("x11", None, "xcb"), ("wayland with xwayland", None, "wayland"), ("wayland", None, "wayland"),
    ("wayland with xwayland", "xcb", "xcb")])
def test_the_agent_shows_its_dialogs_on_the_sessions_display(kind, chosen, expected, running,
                                                             test_user):
    with session_of(kind, test_user) as variables:
        if chosen:
            variables = dict(variables, QT_QPA_PLATFORM=chosen)
        running.log_on(test_user.pw_name, **variables)
        agent = wait_for(running.started_agents, 20)[0]
        passed = environment(agent)
        assert {name: passed.get(name) for name in variables} == variables
        assert wait_for(lambda: qt_platform(agent), 20) == expected


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def as_user(user):
    return {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}


def give_to(user, folder):
    for path in (folder, *folder.rglob("*")):
        os.chown(path, user.pw_uid, user.pw_gid, follow_symlinks=False)


@contextlib.contextmanager
def users_chromium(user, desktop, root):
    """Chromium run as the user on the session's Xwayland, in a profile that trusts that root."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    home = Path(user.pw_dir) / "browser"
    database = home / ".pki/nssdb"
    database.mkdir(parents=True)
    give_to(user, home)
    certutil = ["certutil", "-d", f"sql:{database}"]
    subprocess.run([*certutil, "-N", "--empty-password"], check=True, **as_user(user))
    subprocess.run([*certutil, "-A", "-n", "root", "-t", "C,,", "-i", root], check=True,
                   **as_user(user))
    arguments, _ = chromium_profile(home)
    options = webdriver.ChromeOptions()
    for argument in (*arguments, "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,1000"):
        options.add_argument(argument)
    environment = {"HOME": str(home), "PATH": os.environ["PATH"], "no_proxy": "*",
                   "LANG": os.environ.get("LANG", "C.UTF-8"),
                   "DISPLAY": desktop.variables["DISPLAY"],
                   "XAUTHORITY": desktop.variables["XAUTHORITY"]}
    service = Service("/usr/bin/chromedriver", env=environment, log_path=os.devnull,
                      popen_kw=as_user(user))
    try:
        with webdriver.Chrome(service=service, options=options) as driver:
            driver.set_script_timeout(120)
            yield driver
    finally:
        shutil.rmtree(home, ignore_errors=True)


@contextlib.contextmanager
def users_firefox(user, desktop, root):
    """Firefox run as the user on the session's compositor, in a profile that trusts that root."""
    home = Path(user.pw_dir) / "browser"
    home.mkdir()
    try:
        profile = first_started_profile(home)
        give_to(user, home)
        subprocess.run(["certutil", "-d", f"sql:{profile}", "-A", "-n", "root", "-t", "C,,", "-i",
                        root], check=True, **as_user(user))
        environment = {name: desktop.variables[name] for name in (
            "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY", "XAUTHORITY",
            "DBUS_SESSION_BUS_ADDRESS")}
        environment.update(HOME=str(home), TMPDIR=str(home / "tmp"), PATH=os.environ["PATH"],
                           no_proxy="*",
                           LANG=os.environ.get("LANG", "C.UTF-8"), MOZ_CRASHREPORTER_DISABLE="1")
        browser = Firefox(home, profile, headless=False, environment=environment, user=user)
        try:
            yield browser
        finally:
            browser.quit()
    finally:
        shutil.rmtree(home, ignore_errors=True)


# A page in the user's own browser reaches the agent that the service started in the user's
# Wayland session, and its questions come up there, on the compositor or on Xwayland as the user
# chose, and are answered by keys through the compositor: the whole road but the copy, for which
# the agent would need a removable disk of the machine. Every control that takes the focus has a
# name.
@pytest.mark.parametrize("browser_kind, platform", [("chromium", "wayland"), ("firefox", "xcb")])
def test_a_page_is_answered_by_the_dialogs_of_the_agent_that_the_service_starts(
        browser_kind, platform, running, test_user, home, monkeypatch):
    if not (shutil.which("gnome-shell") or shutil.which("mutter")):
        pytest.skip("neither GNOME's shell nor mutter is installed")
    in_own_process(lambda: walk_the_road(browser_kind, platform, running, test_user, home,
                                         monkeypatch))


def in_own_process(walk):
    """Runs walk in a process of its own. The accessibility library keeps one connection a
    process, made on first use, which never reaches the tree of a desktop started after it."""
    context = multiprocessing.get_context("fork")
    reader, writer = context.Pipe(duplex=False)

    def run():
        try:
            walk()
            writer.send(None)
        except BaseException:
            writer.send(traceback.format_exc())

    child = context.Process(target=run)
    child.start()
    outcome = reader.recv() if reader.poll(480) else "the road gave no answer in 480 s"
    child.join(30)
    assert outcome is None, outcome


@contextlib.contextmanager
def home_kept(user):
    """The user's home as it was, again after the block: a road trusts a root and stores keys
    there, which the next road must not find."""
    home = Path(user.pw_dir)
    copy = Path(tempfile.mkdtemp(prefix="zevra-home-", dir="/tmp")) / "home"
    shutil.copytree(home, copy, symlinks=True)
    try:
        yield
    finally:
        for entry in home.iterdir():
            if entry.is_dir() and not entry.is_symlink():
                shutil.rmtree(entry, ignore_errors=True)
            else:
                entry.unlink(missing_ok=True)
        shutil.copytree(copy, home, symlinks=True, dirs_exist_ok=True)
        give_to(user, home)
        shutil.rmtree(copy.parent, ignore_errors=True)


def walk_the_road(browser_kind, platform, running, test_user, home, monkeypatch):
    data = Path(test_user.pw_dir) / ".local/share/zevra"
    settings = data / "zevra.conf"
    with contextlib.ExitStack() as running_parts:
        running_parts.enter_context(home_kept(test_user))
        port = free_port()
        settings.write_text(f"[agent]\nport={port}\n")
        pictures = Path(test_user.pw_dir) / "pictures"
        pictures.mkdir()
        running_parts.callback(shutil.rmtree, pictures, True)
        running_parts.callback(lambda: shutil.copytree(
            pictures, screenshots_of(f"service-road-{browser_kind}-{platform}", home),
            dirs_exist_ok=True))
        give_to(test_user, pictures)
        authority = running_parts.enter_context(Authority(home / "authority"))
        authority.write_client_configuration(data / PROGRAM_FOLDER)
        running_parts.callback(shutil.rmtree, data / PROGRAM_FOLDER, True)
        give_to(test_user, data)
        desktop = running_parts.enter_context(gnome_desktop(x11=True, user=test_user))
        # As a screen reader would, before the agent starts, so that Qt offers its tree.
        monkeypatch.setenv("DBUS_SESSION_BUS_ADDRESS",
                           desktop.variables["DBUS_SESSION_BUS_ADDRESS"])
        tree = AccessibleTree(desktop)
        chosen = {"QT_QPA_PLATFORM": platform} if platform == "xcb" else {}
        running.log_on(test_user.pw_name, **desktop.variables, **chosen)
        agent = wait_for(running.started_agents, 20)[0]
        assert wait_for(lambda: qt_platform(agent), 20) == platform
        with socket.socket() as probe:
            wait_for(lambda: probe.connect_ex(("127.0.0.1", port)) == 0, 20)
        site = running_parts.enter_context(Site(authority, types.SimpleNamespace(
            public_key=(data / "AgentKey.pem").read_text(), port=port)))
        if browser_kind == "chromium":
            browser = SeleniumPage(running_parts.enter_context(
                users_chromium(test_user, desktop, data / "jxQMCA.crt")))
        else:
            browser = running_parts.enter_context(
                users_firefox(test_user, desktop, data / "jxQMCA.crt"))
        browser.get(site.url)
        screen = DesktopScreen(desktop, tree, agent)
        walk = DesktopWalk(browser, screen, pictures)
        walk.x11 = platform == "xcb"
        wait_for(lambda: walk.value("reference"), 60)
        main_road(walk, Path(test_user.pw_dir), copy=False)
        assert every_control_named(screen), "controls without a name"


def old_program():
    return BUILD_DIR / "tests/service_old_program"


@pytest.mark.parametrize("case", ["altered", "foreign", "unlisted", "old", "nobody", "root"])
def test_starts_nothing_that_fails_a_check_and_nothing_as_root(case, installation, test_user,
                                                               signer, tmp_path):
    installation.log_on(test_user.pw_name)
    if case == "altered":
        with installation.agent.open("ab") as program:
            program.write(b"\0")
    elif case == "foreign":
        installation.put_agent(BUILD_DIR / "bin/jxQM", Signer(tmp_path / "foreign"))
    elif case == "unlisted":
        installation.configure(signer, thumbprints="")
    elif case == "old":
        installation.put_agent(old_program(), signer)
    elif case == "nobody":
        installation.login_file.write_text("")
    elif case == "root":
        installation.log_on("root")
    service = installation.start()
    time.sleep(2 * SWEEP)
    service.send_signal(signal.SIGTERM)
    assert service.wait(10) == 0
    assert installation.agents() == []


def connect(client):
    """Through the open folder, since the full path is longer than an address holds."""
    path = wait_for(socket_path)
    folder = os.open(path.parent, os.O_PATH)
    try:
        client.connect(f"/proc/self/fd/{folder}/{path.name}")
    finally:
        os.close(folder)


def ask(request, timeout=10):
    with socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET) as client:
        client.settimeout(timeout)
        connect(client)
        client.send(request)
        return client.recv(100)


def socket_path():
    found = list((Path(os.environ["ZEVRA_HOME"]) / "run/zevra").glob("qm_monitor_svc_*"))
    return found[0] if found else None


def test_a_request_names_a_target_and_never_a_path(running, test_user, tmp_path):
    alone = Signer(tmp_path / "alone", alone=True)
    running.put_agent(BUILD_DIR / "bin/jxQM", alone)
    running.configure(alone)
    running.log_on(test_user.pw_name)
    path = wait_for(socket_path)
    assert path.name == "qm_monitor_svc_{3C08BC6F-F960-4c56-9C08-2C61CE7D106D}"
    assert path.stat().st_mode & 0o777 == 0o666 and path.parent.stat().st_uid == 0
    cases = [(b"name=JXQM", b"OK"), (b"name=other", b"Fail"), (b"name=&path=jxQM", b"OK"),
             (f"path={running.agent}".encode(), b"Fail"), (b"name=jx\0QM", b"Fail"),
             (b"name=%2Fbin%2Fsh", b"Fail")]
    assert [ask(request) for request, _ in cases] == [reply for _, reply in cases]
    assert wait_for(running.agents)


def test_oversized_and_stalled_requests_are_dropped(running, test_user):
    running.log_on(test_user.pw_name)
    assert ask(b"x" * 2049) == b""
    with socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET) as stalled:
        connect(stalled)
        started = time.monotonic()
        assert ask(b"name=other") == b"Fail"
        assert time.monotonic() - started < 5
        assert stalled.recv(10) == b""


def run_service(installation, *arguments):
    return subprocess.run([installation.service, *arguments], capture_output=True, text=True,
                          timeout=60)


def test_installs_a_unit_that_systemd_accepts_and_removes_it(installation):
    assert run_service(installation, "/i").returncode == 0
    unit = installation.unit_folder / "jxQMSvc.service"
    text = unit.read_text()
    assert f'ExecStart="{installation.service}"' in text
    assert "Description=jxQM Process Manager Service" in text
    verify = subprocess.run(["systemd-analyze", "verify", unit], capture_output=True, text=True)
    assert verify.returncode == 0, verify.stderr
    assert installation.control_log.read_text() == "daemon-reload\nenable jxQMSvc.service\n"

    unit.write_text(text.replace("Restart=on-failure", "Restart=always").replace(
        "Description=jxQM Process Manager Service", "Description=old"))
    assert run_service(installation, "/i").returncode == 0
    assert "Restart=always" in unit.read_text() and "Description=old" not in unit.read_text()

    installation.control_log.write_text("")
    assert run_service(installation, "/u").returncode == 0
    assert not unit.exists()
    assert installation.control_log.read_text().splitlines() == [
        "stop --no-block jxQMSvc.service", "show --property=ActiveState --value jxQMSvc.service",
        "disable jxQMSvc.service", "daemon-reload"]
    assert run_service(installation, "/u").returncode != 0


def test_without_a_running_service_manager_the_unit_is_enabled_and_enabled_again_later(
        installation):
    control = installation.home / "systemctl"
    offline = control.read_text().replace(
        "case", 'case "$1" in daemon-reload) [ -z "$BOOTED" ] && exit 1;; esac\ncase', 1)
    control.write_text(offline)
    assert run_service(installation, "/i").returncode == 0
    assert installation.control_log.read_text() == "daemon-reload\nenable jxQMSvc.service\n"

    installation.control_log.write_text("")
    assert subprocess.run([installation.service, "/i"], capture_output=True, timeout=60,
                          env=dict(os.environ, BOOTED="1")).returncode == 0
    assert installation.control_log.read_text() == "daemon-reload\nenable jxQMSvc.service\n"


def test_a_failed_unit_write_fails_the_install(installation):
    installation.unit_folder.rmdir()
    installation.unit_folder.write_text("")
    result = run_service(installation, "/i")
    assert result.returncode != 0 and "cannot be installed" in result.stderr


@pytest.mark.parametrize("arguments", [["/exec"], ["/exec", "/i"], ["/exec", ""]])
def test_the_launcher_without_a_program_does_nothing(installation, arguments):
    result = run_service(installation, *arguments)
    assert result.returncode == 0 and not (installation.unit_folder / "jxQMSvc.service").exists()


def test_the_service_refuses_to_run_as_another_user(installation, test_user):
    result = subprocess.run([installation.service, "/I"], capture_output=True, text=True,
                            user=test_user.pw_uid, group=test_user.pw_gid, extra_groups=[],
                            timeout=30)
    assert result.returncode == 1


def test_a_flood_of_requests_starts_the_agent_at_most_once_a_second(running, test_user, signer):
    running.put_agent(BUILD_DIR / "tests/service_counted_program", signer)
    starts = Path(test_user.pw_dir) / "starts"
    starts.unlink(missing_ok=True)
    running.log_on(test_user.pw_name)
    wait_for(socket_path)
    began, replies = time.monotonic(), []
    while time.monotonic() - began < 3:
        replies.append(ask(b"name=jxQM"))
    assert set(replies) == {b"OK"} and len(replies) > 100
    assert 1 <= starts.read_text().count("started") <= 4
    assert len(running.agents()) == 1


def test_silent_connections_hold_up_no_request(running, test_user):
    running.log_on(test_user.pw_name)
    wait_for(socket_path)
    silent = [socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET) for _ in range(8)]
    try:
        for client in silent:
            connect(client)
        started = time.monotonic()
        assert ask(b"name=other") == b"Fail"
        # Below even one silent client's read limit of a second.
        assert time.monotonic() - started < 0.9
    finally:
        for client in silent:
            client.close()


def test_another_accounts_copy_keeps_no_agent_from_starting(running, test_user, signer, tmp_path):
    running.put_agent(BUILD_DIR / "tests/service_counted_program", signer)
    other = subprocess.Popen([running.agent], env={"HOME": str(tmp_path)})  # Root's own copy.
    try:
        wait_for(lambda: (tmp_path / "starts").exists())
        running.log_on(test_user.pw_name)
        users = wait_for(lambda: [pid for pid in running.agents() if pid != other.pid], 20)
        assert status_ids(users[0], "Uid") == {test_user.pw_uid}
    finally:
        other.kill()
        other.wait()

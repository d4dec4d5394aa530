"""jxQMCertUtil: the agent's root into ca-certificates, the user's NSS database and Firefox."""

import contextlib
import http.server
import os
import pwd
import re
import shutil
import signal
import ssl
import subprocess
import threading
import time
from pathlib import Path

import pytest

from support import BUILD_DIR, openssl, wait_for
from support.agent import Agent, use_credentials
from support.installation import ended, open_folder
from support.screen import Screen, save_picture

NICKNAME = "ZEVRA Global Root CA"
# The Firefox that the browser tests drive too, else the machine's.
FIREFOX = os.environ.get("ZEVRA_FIREFOX") or shutil.which("firefox-esr") or shutil.which("firefox")
# Where Firefox keeps a new user's profiles, below the home: newer versions in the configuration
# folder, older ones such as 140 in a folder of their own.
PROFILE_ROOTS = (".config/mozilla/firefox", ".mozilla/firefox")


def nss(database, *arguments):
    return subprocess.run(["certutil", "-d", database, *arguments], capture_output=True,
                          text=True, check=True).stdout


def firefox_environment(home):
    """Firefox as a new user of that home has it, with nothing of the caller's settings."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    return dict(environment, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                XDG_CACHE_HOME=str(home / ".cache"), MOZ_CRASHREPORTER_DISABLE="1")


@pytest.fixture(scope="session")
def first_start(tmp_path_factory):
    """The home of a new account once Firefox has started in it for the first time."""
    if not FIREFOX:
        pytest.skip("Firefox is not installed")
    home = tmp_path_factory.mktemp("first-start")
    subprocess.run([FIREFOX, "--headless", "--screenshot", home / "blank.png", "about:blank"],
                   env=firefox_environment(home), cwd=home, capture_output=True, timeout=120,
                   check=True)
    assert profile_root(home)
    return home


def profile_root(home):
    """The folder in which Firefox listed the profiles that it made in home, if it made any."""
    return next((home / root for root in PROFILE_ROOTS
                 if (home / root / "profiles.ini").exists()), None)


def firefox_profiles(home):
    """The profiles that Firefox made, from the default one on, as profiles.ini lists them."""
    root = profile_root(home / "home")
    ini = (root / "profiles.ini").read_text()
    default = next(line.split("=", 1)[1] for line in ini.splitlines()
                   if line.startswith("Default=") and not line.endswith("=1"))
    others = [line.split("=", 1)[1] for line in ini.splitlines()
              if line.startswith("Path=") and line != f"Path={default}"]
    return [root / default] + [root / other for other in others]


def first_start_machine(home, credentials, first_start):
    """ca-certificates and Firefox's first-start profiles, in this home. The utility considers
    only the browsers that this test process started."""
    use_credentials(credentials)
    update = home / "update-ca-certificates"
    update.write_text(f"#!/bin/sh\necho updated >>{home}/updates\n")
    update.chmod(0o755)
    (home / "etc/zevra").mkdir(parents=True)
    (home / "etc/zevra/zevra.conf").write_text(
        f"[certutil]\nupdateProgram={update}\nonlyBelow={os.getpid()}\n")
    for root in PROFILE_ROOTS:
        if (first_start / root).exists():
            shutil.copytree(first_start / root, home / "home" / root, symlinks=True)
    real = firefox_profiles(home)
    profiles = {"native": real[0]}
    for index, other in enumerate(real[1:]):
        profiles[f"listed {index}"] = other
    return profiles


@pytest.fixture
def machine(home, credentials, first_start):
    """The first-start machine, and made by hand what no Firefox here makes, a snap profile and a
    legacy one. A real Firefox would take the legacy folder for its own and make a profile there."""
    profiles = first_start_machine(home, credentials, first_start)
    profiles |= {
        "snap": home / "home/snap/firefox/common/.mozilla/firefox/c3d4.default",
        "legacy": home / "home/.mozilla/firefox/old.default",
    }
    for name in ("snap", "legacy"):
        profiles[name].mkdir(parents=True)
        nss(("dbm:" if name == "legacy" else "sql:") + str(profiles[name]), "-N",
            "--empty-password")
    not_a_profile = home / "home/.mozilla/firefox/Crash Reports"
    if not not_a_profile.exists():  # An older Firefox makes it there at its first start.
        not_a_profile.mkdir()
        (not_a_profile / "events").write_text("")
    return profiles


@pytest.fixture
def firefox_machine(home, credentials, first_start):
    """The machine of a new user who has started Firefox once, for a real Firefox."""
    return first_start_machine(home, credentials, first_start)


def cert_util(*arguments, **options):
    return subprocess.run([BUILD_DIR / "bin/jxQMCertUtil", *arguments], capture_output=True,
                          text=True, timeout=120, **options)


def listed(folder, kind="sql:"):
    return NICKNAME in nss(kind + str(folder), "-L")


def test_without_firefox_the_root_goes_everywhere_once(home, machine, credentials):
    not_a_profile = home / "home/.mozilla/firefox/Crash Reports"
    kept = sorted(os.listdir(not_a_profile))
    result = cert_util()
    assert (result.returncode, result.stderr) == (0, "")
    root = (credentials / "jxQMCA.crt").read_text()
    store = home / "usr/local/share/ca-certificates/zevra-jxQMCA.crt"
    assert store.read_text() == root
    assert "C,," in nss(f"sql:{home / 'home/.pki/nssdb'}", "-L")
    for name, folder in machine.items():
        assert listed(folder), name
        # Trusted to identify servers only, as the agent needs.
        assert re.search(rf"{NICKNAME}\s+C,,\s*$", nss(f"sql:{folder}", "-L"), re.M), name
    assert listed(machine["legacy"], "dbm:")
    assert sorted(os.listdir(not_a_profile)) == kept
    assert cert_util().returncode == 0
    assert (home / "updates").read_text() == "updated\n"


def test_a_profile_that_profiles_ini_names_anywhere_is_written(home, machine):
    chosen = home / "elsewhere/my profile"
    chosen.mkdir(parents=True)
    ini = machine["native"].parent / "profiles.ini"
    ini.write_text(ini.read_text() + f"\n[Profile9]\nName=mine\nIsRelative=0\nPath={chosen}\n")
    assert cert_util().returncode == 0
    assert listed(chosen)


@pytest.mark.parametrize("case", ["no profile", "a profile that cannot be written"])
def test_what_firefox_lacks_is_told_by_exit_code_and_message(home, credentials, case):
    use_credentials(credentials)
    (home / "etc/zevra").mkdir(parents=True)
    (home / "etc/zevra/zevra.conf").write_text(
        f"[certutil]\nupdateProgram=/bin/true\nonlyBelow={os.getpid()}\n")
    if case == "a profile that cannot be written":
        root = home / "home/.config/mozilla/firefox"
        root.mkdir(parents=True)
        (root / "profiles.ini").write_text("[Profile0]\nName=gone\nIsRelative=1\nPath=gone\n")
    result = cert_util()
    assert (home / "usr/local/share/ca-certificates/zevra-jxQMCA.crt").exists()
    if case == "no profile":
        assert result.returncode == 2
        assert "trusted by the system and by Chromium" in result.stderr
        assert "No Firefox profile was found" in result.stderr
    else:
        assert result.returncode == 3
        assert f"{home}/home/.config/mozilla/firefox/gone" in result.stderr


@pytest.mark.parametrize("argument", ["/remove", "--help", "/Quick", "quick"])
def test_an_unknown_argument_is_refused_with_the_usage_and_nothing_is_installed(
        home, machine, argument):
    result = cert_util("/silent", argument)
    assert result.returncode == 4
    assert f'unknown argument "{argument}"' in result.stderr
    assert "usage: jxQMCertUtil" in result.stderr
    assert not (home / "usr/local/share/ca-certificates/zevra-jxQMCA.crt").exists()
    assert not (home / "home/.pki/nssdb").exists()


class PageServer:
    """An HTTPS server on loopback with the agent's TLS certificate, which notes the paths that
    browsers ask for and counts the handshakes that they refuse: a browser that refuses the
    certificate asks for nothing."""

    def __init__(self, credentials, folder):
        bundle = openssl("pkcs12", "-in", credentials / "jxQMServer.p12", "-noenc",
                         "-passin", "pass:Qz7#mLw2@vRb")
        (folder / "server.pem").write_bytes(bundle)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(folder / "server.pem")
        asked = self.asked = []
        refused = self.refused = []

        class Handler(http.server.BaseHTTPRequestHandler):
            # Each connection's handshake runs in its own thread, with a bound: a browser may
            # open a connection that it never uses, which would hold up every later one if the
            # handshake ran where connections are accepted.
            timeout = 30

            def handle(self):
                try:
                    self.connection.do_handshake()
                except OSError as error:
                    # The browser's alert, as for an unknown issuer; not a connection it dropped.
                    if isinstance(error, ssl.SSLError) and "ALERT" in error.reason:
                        refused.append(error.reason)
                    return
                super().handle()

            def do_GET(self):
                asked.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(b"<html><body>trusted</body></html>")

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True,
                                                 do_handshake_on_connect=False)
        self.url = f"https://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


@pytest.fixture
def page(credentials, tmp_path_factory):
    server = PageServer(credentials, tmp_path_factory.mktemp("page"))
    yield server
    server.close()


def stop_group(process):
    """Ends the process and the helpers it started, which share its process group, unless they
    have ended."""
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, signal.SIGTERM)
        if not ended(process, 10):
            os.killpg(process.pid, signal.SIGKILL)
    process.wait()


def firefox_reaches(home, page, path):
    """Whether a headless Firefox of that home, with its default profile, asks for the page before
    it refuses the server's certificate or has taken its screenshot, of the page or of its
    error."""
    refusals = len(page.refused)
    process = subprocess.Popen([FIREFOX, "--headless", "--screenshot", home / "page.png",
                                page.url + path], env=firefox_environment(home / "home"), cwd=home,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    deadline = time.monotonic() + 120
    while (path not in page.asked and len(page.refused) == refusals and process.poll() is None
           and time.monotonic() < deadline):
        time.sleep(0.1)
    stop_group(process)
    return path in page.asked


def started_by_utility(home):
    """The Firefox processes of this home that the utility started again."""
    found = []
    # Firefox runs the program in its own folder, wherever the command that started it is.
    folders = ("/usr/lib/firefox", str(Path(FIREFOX).resolve().parent))
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "exe").startswith(folders):
                if f"ZEVRA_HOME={home}".encode() in (entry / "environ").read_bytes().split(b"\0"):
                    found.append(int(entry.name))
        except OSError:
            pass
    return found


def test_firefox_trusts_the_agent_once_the_root_is_in_its_first_start_profile(
        home, firefox_machine, page):
    assert not firefox_reaches(home, page, "/before")
    assert cert_util().returncode == 0
    assert firefox_reaches(home, page, "/after")


def start_firefox(home, page, path, profile):
    """A headless Firefox of that home on the page, once it holds its profile: the lock names its
    process. The first start leaves a lock of its own behind."""
    running = subprocess.Popen([FIREFOX, "--headless", page.url + path],
                               env=firefox_environment(home / "home"), cwd=home,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    wait_for(lambda: holds(running, profile), 60)
    return running


def holds(process, profile):
    with contextlib.suppress(OSError):
        return os.readlink(profile / "lock").endswith(f"+{process.pid}")
    return False


def test_a_running_firefox_is_told_to_restart_and_trusts_the_root_once_it_has(
        home, firefox_machine, page):
    running = start_firefox(home, page, "/running", firefox_machine["native"])
    try:
        result = cert_util("/quick")
        assert result.returncode == 0
        assert "Restart Firefox" in result.stderr
        assert listed(firefox_machine["native"])
    finally:
        stop_group(running)
    assert firefox_reaches(home, page, "/restarted")


def test_force_quit_brings_firefox_back_with_its_command_line_and_then_it_trusts_the_root(
        home, firefox_machine, page):
    made = firefox_profiles(home)
    running = start_firefox(home, page, "/again", firefox_machine["native"])
    try:
        assert cert_util("/silent").returncode == 0
        assert ended(running, 5)
        wait_for(lambda: started_by_utility(home), 30)
        wait_for(lambda: "/again" in page.asked, 120)
        # It went on in its first-start profile, and made no other.
        assert firefox_profiles(home) == made
        assert [root for root in PROFILE_ROOTS if (home / "home" / root).exists()] == \
            [made[0].parent.relative_to(home / "home").as_posix()]
    finally:
        stop_group(running)
        for pid in started_by_utility(home):
            # Its helpers end with it, maybe before their turn.
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)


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
    assert result.returncode == 3, result.stderr
    assert "without a display nobody can be asked" in result.stderr
    assert "Firefox was left out" in result.stderr
    assert not ended(firefox, 0.5) and not listed(machine["native"])
    assert (home / "usr/local/share/ca-certificates/zevra-jxQMCA.crt").exists()


def test_a_profile_whose_nickname_holds_an_earlier_root_counts_as_lacking_it(
        home, machine, programs, browser):
    """As after the machine's set-up has made a new root: Firefox runs, and one profile holds the
    nickname with the root that the set-up before made."""
    assert cert_util().returncode == 0
    earlier = home / "earlier.pem"
    openssl("req", "-x509", "-newkey", "rsa:2048", "-noenc", "-keyout", home / "earlier.key",
            "-out", earlier, "-subj", "/CN=ZEVRA Global Root CA", "-days", "1")
    database = f"sql:{machine['native']}"
    nss(database, "-D", "-n", NICKNAME)
    nss(database, "-A", "-n", NICKNAME, "-t", "C,,", "-i", earlier)
    programs.start(browser)
    result = cert_util()
    assert result.returncode == 3, result.stderr
    assert "Firefox was left out" in result.stderr


def start_line(uid, folder, *arguments):
    return "\t".join([str(uid), str(folder), *arguments]) + "\n"


@pytest.mark.parametrize("noexec", [False, True])
def test_silent_closes_firefox_writes_and_starts_each_again_with_its_command_line(
        home, machine, programs, browser, noexec):
    chosen = ["--helper", "-P", "my choice", ""]
    first = programs.start(browser, *chosen)
    second = programs.start(browser, preexec_fn=lambda: signal.signal(signal.SIGTERM,
                                                                      signal.SIG_IGN))
    assert cert_util("/silent", *(["/noexec"] if noexec else [])).returncode == 0
    assert ended(first, 1) and ended(second, 1)
    assert listed(machine["native"])
    starts = browser.with_name("starts")
    started = [start_line(os.getuid(), home, *chosen), start_line(os.getuid(), home)]
    # The two write their lines in the order in which they got going, not that of their starts.
    if noexec:
        assert sorted(starts.read_text().splitlines(True)) == sorted(started)
    else:
        wait_for(lambda: starts.read_text().count("\n") == 4)
        assert sorted(starts.read_text().splitlines(True)) == sorted(started * 2)


def test_the_utility_leaves_alone_a_firefox_that_it_is_not_to_consider(home, machine, browser):
    """A browser outside the processes that the setting names, as the user's own is to a test."""
    outside = subprocess.Popen(["setsid", "--fork", browser], cwd=home)
    outside.wait()
    starts = browser.with_name("starts")
    wait_for(lambda: starts.exists() and starts.read_text())
    assert cert_util("/silent").returncode == 0
    assert starts.read_text().count("\n") == 1
    assert kill_all(browser)


def test_for_the_sudo_caller_the_databases_stay_theirs_and_firefox_restarts_as_them(
        machine, programs, browser, test_user):
    as_user = {"user": test_user.pw_uid, "group": test_user.pw_gid, "extra_groups": []}
    profile = Path(test_user.pw_dir) / ".mozilla/firefox/u1.default"
    subprocess.run(["mkdir", "-p", profile], check=True, **as_user)
    subprocess.run(["certutil", "-N", "--empty-password", "-d", f"sql:{profile}"], check=True,
                   **as_user)
    firefox = programs.start(browser, cwd=browser.parent, **as_user)
    sudo = dict(os.environ, SUDO_UID=str(test_user.pw_uid))
    assert cert_util("/silent", env=sudo).returncode == 0
    assert ended(firefox, 1) and listed(profile)
    user_database = Path(test_user.pw_dir) / ".pki/nssdb"
    assert NICKNAME in nss(f"sql:{user_database}", "-L")
    for file in (profile / "cert9.db", user_database / "cert9.db", user_database.parent):
        assert file.stat().st_uid == test_user.pw_uid, file
    starts = browser.with_name("starts")
    wait_for(lambda: starts.read_text() == start_line(test_user.pw_uid, browser.parent) * 2)


def unused_user_id():
    return next(uid for uid in range(59000, 60000) if uid not in {u.pw_uid for u in pwd.getpwall()})


@pytest.mark.parametrize("owner", ["undumpable", "without an account"])
def test_as_root_a_closed_firefox_restarts_as_its_real_owner_or_not_at_all(
        machine, programs, browser, test_user, owner):
    undumpable = owner == "undumpable"
    user = test_user.pw_uid if undumpable else unused_user_id()
    firefox = programs.start(browser, user=user, group=test_user.pw_gid, extra_groups=[],
                             cwd=browser.parent,
                             env=dict(os.environ, **({"BROWSER_UNDUMPABLE": "1"} if undumpable
                                                     else {})))
    assert cert_util("/silent").returncode == 0
    assert ended(firefox, 1)
    starts = browser.with_name("starts")
    if undumpable:
        wait_for(lambda: starts.read_text() == start_line(user, browser.parent) * 2)
    else:
        time.sleep(1)
        assert starts.read_text() == start_line(user, browser.parent)


@pytest.mark.parametrize("language, caption", [
    ("C.UTF-8", "Searching Mozilla browsers which are running."),
    ("ko_KR.UTF-8", "실행중인 모질라 브라우저 검색"),
])
def test_with_firefox_running_the_dialog_asks_and_ignore_writes_nothing(display, machine,
                                                                        programs, browser,
                                                                        language, caption):
    programs.start(browser, "--helper")
    utility = subprocess.Popen([BUILD_DIR / "bin/jxQMCertUtil"],
                               env=dict(os.environ, LANG=language, LC_ALL=language))
    screen = Screen(utility)
    window = screen.wait_for(caption)
    time.sleep(0.5)
    save_picture(f"certutil-{language}")
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Tab", "Tab", "Tab",
                    "space"])
    screen.answer("jxQMCertUtil", "<Return>")
    assert utility.wait(30) == 3
    assert not listed(machine["native"])

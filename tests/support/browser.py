"""Chromium and Firefox with TLS verification on, and a web server for the pages that they open."""

import configparser
import contextlib
import fcntl
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

from support import BUILD_DIR, openssl

FIREFOX = (os.environ.get("ZEVRA_FIREFOX") or shutil.which("firefox-esr") or shutil.which("firefox")
           or "/usr/bin/firefox-esr")
FIREFOX_TOOLS = Path(__file__).with_name("firefox")
# Seconds that installing the Firefox tools from the npm registry may take.
NPM_PATIENCE = 240
# The browsers' permission for a site on the internet to reach this device.
LOCAL_NETWORK_PERMISSION = "loopback-network"
# jxQMCertUtil's exit code when the home has no Firefox profile.
NO_FIREFOX_PROFILE = 2


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extra_headers = {}

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *_):
        pass


@contextlib.contextmanager
def serve_folder(folder, headers=None):
    """Gives the folder's address on localhost, which browsers count as a secure context. Every
    reply carries the headers given."""
    handler = functools.partial(type("Handler", (QuietHandler,), {"extra_headers": headers or {}}),
                                directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
        try:
            yield f"http://localhost:{server.server_port}"
        finally:
            server.shutdown()


def profile_trusting(home, root_certificate):
    """Chromium's arguments and environment for a throwaway profile that trusts that root."""
    database = home / ".pki/nssdb"
    database.mkdir(parents=True)
    certutil = ["certutil", "-d", f"sql:{database}"]
    subprocess.run([*certutil, "-N", "--empty-password"], check=True)
    subprocess.run([*certutil, "-A", "-n", "root", "-t", "C,,", "-i", root_certificate], check=True)
    return chromium_profile(home)


def wayland_alone():
    """Whether the display is a Wayland compositor's with no X server beside it."""
    return bool(os.environ.get("WAYLAND_DISPLAY")) and not os.environ.get("DISPLAY")


def display_environment(hidden):
    """The environment without the variables whose names start so, but with what a client needs
    to reach the display: the X server's key, which is looked for in the home that is about to
    change, and on Wayland alone the session's runtime folder, where its compositor listens."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith(hidden)}
    environment.setdefault("XAUTHORITY", os.path.expanduser("~/.Xauthority"))
    if wayland_alone() and "XDG_RUNTIME_DIR" in os.environ:
        environment["XDG_RUNTIME_DIR"] = os.environ["XDG_RUNTIME_DIR"]
    return environment


def chromium_profile(home):
    """Chromium's arguments and environment for a throwaway profile in home, on the display."""
    arguments = [f"--user-data-dir={home / 'profile'}", "--no-first-run", "--no-proxy-server",
                 "--password-store=basic", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync"]
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium does not start as root without it.
    if wayland_alone():
        arguments.append("--ozone-platform=wayland")  # Chromium looks for an X server otherwise.
    return arguments, dict(display_environment("XDG_"), HOME=str(home))


@contextlib.contextmanager
def chromium(home, root_certificate, headless=True, more_arguments=()):
    """A Selenium driver whose throwaway profile below `home` trusts that root."""
    arguments, environment = profile_trusting(home, root_certificate)
    options = webdriver.ChromeOptions()
    for argument in (*arguments, "--disable-gpu", "--disable-dev-shm-usage", *more_arguments):
        options.add_argument(argument)
    if headless:
        options.add_argument("--headless=new")
    service = Service("/usr/bin/chromedriver", env=environment, log_path=os.devnull)
    with webdriver.Chrome(service=service, options=options) as driver:
        driver.set_script_timeout(120)
        yield driver


class SeleniumPage:
    """A Selenium driver with the few calls that tests make of a browser, as Firefox has them."""

    def __init__(self, driver):
        self.driver = driver

    def get(self, url):
        self.driver.get(url)

    def execute_script(self, body, *arguments):
        return self.driver.execute_script(body, *arguments)

    def click(self, xpath):
        self.driver.find_element("xpath", xpath).click()

    def save_screenshot(self, path):
        self.driver.save_screenshot(str(path))

    def set_permission(self, origin, name, state):
        self.driver.execute_cdp_cmd("Browser.setPermission", {
            "permission": {"name": name}, "setting": state, "origin": origin})


def puppeteer_folder():
    """puppeteer-core as the committed lock names it, installed once below the build folder from
    the npm registry, with npm's cache in a throwaway folder. It drives the machine's Firefox and
    downloads no browser. A failed download is not tried again by each test for a while."""
    folder = BUILD_DIR / "firefox-tools"
    folder.mkdir(parents=True, exist_ok=True)
    failed = folder / "installing.failed"
    with open(folder / "installing.lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if failed.exists() and time.time() - failed.stat().st_mtime < 600:
            raise RuntimeError(f"puppeteer-core could not be installed minutes ago, so this test "
                               f"does not try again: {failed.read_text()}")
        lock_file = FIREFOX_TOOLS / "package-lock.json"
        installed = folder / "node_modules/.package-lock.json"
        copied = folder / lock_file.name
        if not installed.exists() or copied.read_bytes() != lock_file.read_bytes():
            for name in ("package.json", "package-lock.json"):
                shutil.copy(FIREFOX_TOOLS / name, folder / name)
            # A registry that never answers would hold npm for many minutes, past the test's own
            # time limit, and the next test would wait as long again.
            with tempfile.TemporaryDirectory(prefix="zevra-npm-") as cache:
                try:
                    result = subprocess.run(
                        ["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=folder,
                        capture_output=True, text=True, timeout=NPM_PATIENCE, env=dict(
                            os.environ, PUPPETEER_SKIP_DOWNLOAD="1", npm_config_cache=cache,
                            npm_config_update_notifier="false"))
                    ended = f"npm ci ended with {result.returncode}"
                    said = result.stderr.strip()
                except subprocess.TimeoutExpired as timeout:
                    result = None
                    ended = f"npm ci had not ended after {NPM_PATIENCE} s"
                    said = timeout.stderr or ""
                    said = (said.decode(errors="replace") if isinstance(said, bytes)
                            else said).strip()
            if result is None or result.returncode != 0:
                failed.write_text(f"{ended} (the Firefox tests need the npm registry once): {said}")
                raise RuntimeError(failed.read_text())
        failed.unlink(missing_ok=True)
    return folder


def firefox_environment(home, on_screen=False):
    """Firefox's environment with home as its home, on the display if on_screen. Its temporary
    files go into the home too, since Firefox leaves some behind when it is ended."""
    if on_screen:
        environment = display_environment(("XDG_", "MOZ_"))
    else:
        environment = {k: v for k, v in os.environ.items()
                       if not k.startswith(("XDG_", "MOZ_", "DISPLAY", "WAYLAND_"))}
    temporary = Path(home) / "tmp"
    temporary.mkdir(mode=0o700, parents=True, exist_ok=True)
    return dict(environment, HOME=str(home), TMPDIR=str(temporary), MOZ_CRASHREPORTER_DISABLE="1")


def first_started_profile(home, program=FIREFOX):
    """A profile in home's ~/.mozilla/firefox, listed in its profiles.ini, as Firefox made it at
    its first start."""
    root = home / ".mozilla/firefox"
    profile = root / "zevra.default-esr"
    profile.mkdir(parents=True)
    (root / "profiles.ini").write_text(
        "[Profile0]\nName=default-esr\nIsRelative=1\nPath=zevra.default-esr\nDefault=1\n\n"
        "[General]\nStartWithLastProfile=1\nVersion=2\n")
    subprocess.run([program, "--headless", "--no-remote", "--profile", profile, "--screenshot",
                    home / "first-start.png", "about:blank"], env=firefox_environment(home),
                   check=True, timeout=120, capture_output=True)
    return profile


def trust_through_cert_util(zevra_home, firefox=True):
    """Installs the agent's root as a user does, with jxQMCertUtil, into the profiles and NSS
    database of the home below zevra_home. With /quick it closes no browser. A home without a
    Firefox profile is no failure unless Firefox is to trust the root."""
    settings_file = zevra_home / "etc/zevra/zevra.conf"
    settings_file.parent.mkdir(parents=True, exist_ok=True)
    settings = configparser.ConfigParser(interpolation=None)
    settings.optionxform = str
    settings.read(settings_file)
    if "certutil" not in settings:
        # ca-certificates below zevra_home, and no update of the machine's own bundle.
        settings["certutil"] = {"updateProgram": "/bin/true"}
        with settings_file.open("w") as file:
            settings.write(file)
    # Without a display, so that no question waits: a Wayland session's type alone leads Qt to
    # its compositor's usual socket. Without the caller of sudo, whose own home root would write.
    hidden = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SUDO_UID", "PKEXEC_UID")
    environment = {k: v for k, v in os.environ.items() if k not in hidden}
    result = subprocess.run([BUILD_DIR / "bin/jxQMCertUtil", "/quick"], timeout=120,
                            capture_output=True, text=True,
                            env=dict(environment, ZEVRA_HOME=str(zevra_home)))
    if result.returncode not in (0, *(() if firefox else (NO_FIREFOX_PROFILE,))):
        raise RuntimeError(f"jxQMCertUtil /quick ended with {result.returncode}: "
                           f"{result.stderr.strip()}")


class Firefox:
    """Firefox driven over WebDriver BiDi by puppeteer-core, through a Node.js bridge."""

    def __init__(self, home, profile, prefs=None, headless=True, environment=None, user=None):
        """With a user (a pwd entry), the bridge and Firefox run as that user, in the environment
        given, from a copy of the bridge that the user can read."""
        launch = {"executablePath": FIREFOX, "headless": headless, "userDataDir": str(profile),
                  "extraPrefsFirefox": prefs or {},
                  "env": environment or firefox_environment(home, on_screen=not headless),
                  "defaultViewport": {"width": 1280, "height": 1000},
                  "protocolTimeout": 300_000}
        bridge, modules, run_as = FIREFOX_TOOLS / "bridge.cjs", puppeteer_folder(), {}
        self._copy = None
        if user:
            self._copy = Path(tempfile.mkdtemp(prefix="zevra-bridge-", dir="/tmp"))
            self._copy.chmod(0o755)
            modules = shutil.copytree(modules, self._copy / "tools", symlinks=True)
            bridge = shutil.copy(bridge, self._copy)
            run_as = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": [],
                      "cwd": user.pw_dir, "env": {"PATH": os.environ["PATH"],
                                                  "HOME": user.pw_dir}}
        command = ["node", bridge, modules, json.dumps(launch)]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, **run_as)
        try:
            self.version = self._answer()["ready"]
        except BaseException:
            self.quit()
            raise

    def _answer(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"the Firefox bridge ended with {self.process.wait()}")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer

    def _call(self, op, **parameters):
        self.process.stdin.write(json.dumps({"op": op, **parameters}) + "\n")
        self.process.stdin.flush()
        return self._answer()["value"]

    def get(self, url):
        self._call("goto", url=url)

    def execute_script(self, body, *arguments):
        return self._call("evaluate", body=body, args=list(arguments))

    def click(self, xpath):
        self._call("click", xpath=xpath)

    def save_screenshot(self, path):
        self._call("screenshot", path=str(path))

    def set_permission(self, origin, name, state):
        self._call("setPermission", origin=origin, name=name, state=state)

    def quit(self):
        with contextlib.suppress(OSError):
            self.process.stdin.close()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if self._copy:
            shutil.rmtree(self._copy, ignore_errors=True)


@contextlib.contextmanager
def firefox(zevra_home, prefs=None, trusting=True, headless=True):
    """Firefox in a first-started profile of the home below zevra_home, which trusts the agent's
    root through jxQMCertUtil unless told not to; not headless, on the display."""
    home = zevra_home / "home"
    profile = first_started_profile(home)
    if trusting:
        trust_through_cert_util(zevra_home)
    browser = Firefox(home, profile, prefs, headless)
    try:
        yield browser
    finally:
        browser.quit()


def screenshots_of(kind, home):
    """Where a test's screenshots go: ZEVRA_SCREENSHOTS keeps them, one folder for each browser."""
    folder = Path(os.environ.get("ZEVRA_SCREENSHOTS", home)) / kind
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def stranger_root(home):
    """A root that signed nothing of the agent's."""
    key, certificate = home / "stranger.key", home / "stranger.pem"
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-subj", "/CN=Stranger", "-keyout", key, "-out", certificate)
    return certificate


@contextlib.contextmanager
def browser_of(kind, home, agent, trusting=True, public_site_port=None, headless=True):
    """Chromium or Firefox, trusting the agent's root unless told not to. With a port, the site
    there counts as one on the internet, which the browser asks about before it lets the page
    reach this device. Not headless, it shows on the display."""
    if kind == "chromium":
        root = agent.root if trusting else stranger_root(home)
        more = ["--window-size=1280,1000"]  # As Firefox's, so that screenshots show the answers.
        if public_site_port:
            more.append(f"--ip-address-space-overrides=127.0.0.1:{public_site_port}=public")
        with chromium(home / "browser", root, headless, more) as driver:
            yield SeleniumPage(driver)
    else:
        prefs = {"network.lna.address_space.public.override": f"127.0.0.1:{public_site_port}"}
        with firefox(home, prefs if public_site_port else None, trusting, headless) as browser:
            if public_site_port:
                skip_without_local_network_access(browser)
            yield browser


def skip_without_local_network_access(browser):
    """Skips the test in a Firefox that never asks whether a site on the internet may reach this
    device, as Firefox 140 does: its pages know no such permission."""
    known = browser.execute_script(f"""
        return navigator.permissions.query({{name: "{LOCAL_NETWORK_PERMISSION}"}})
            .then(() => true, () => false);""")
    if not known:
        import pytest  # Here alone: the demonstration uses this module, and not pytest.
        version = browser.version.partition("/")[2]  # As "firefox/140.12.0".
        pytest.skip(f"Firefox {version} has no Local Network Access: it never asks whether a "
                    f"site on the internet may reach this device, and its pages know no "
                    f'permission "{LOCAL_NETWORK_PERMISSION}"')

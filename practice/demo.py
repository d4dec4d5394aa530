"""The demonstration behind ./run: agent, practice authority and example page, in a throwaway home.

With a display it opens the page in a browser: the one named as its argument ("chromium" or
"firefox"), else the first of them that the machine has. The browser's profile is in the throwaway
home and trusts the agent's root as a user's does, through jxQMCertUtil. Without a display it
plays the page itself.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from practice.authority import Authority
from practice.web_site import PROGRAM_FOLDER, Site
from support.agent import Agent, Page, data_folder, make_credentials
from support.browser import (chromium_profile, firefox_environment, first_started_profile,
                             trust_through_cert_util)

PASSWORD = "Practice#2468"
# Chromium puts sockets in the temporary folder, and a socket's path has at most 107 bytes.
LONGEST_TEMPORARY_FOLDER = 56
BROWSERS = {"chromium": ["chromium"], "firefox": ["firefox-esr", "firefox"]}
# Firefox's pages for a new profile and a new version, which would try to reach the internet.
FIREFOX_FIRST_RUN = {"browser.aboutwelcome.enabled": "false",
                     "browser.startup.homepage_override.mstone": '"ignore"',
                     "datareporting.policy.firstRunURL": '""',
                     "startup.homepage_welcome_url": '""'}


def chosen_browser(asked):
    """The kind and program of the browser asked for, else of the first that the machine has."""
    if asked not in (None, *BROWSERS):
        sys.exit(f"Unknown browser {asked}: say {' or '.join(BROWSERS)}.")
    for kind, programs in BROWSERS.items():
        if asked in (None, kind):
            for program in programs:
                if found := shutil.which(program):
                    return kind, found
    sys.exit(f"No {asked or 'Chromium or Firefox'} was found.")


def browse(site, zevra_home, kind, program):
    """Returns when the user has closed the browser."""
    home = zevra_home / "home"
    if kind == "firefox":
        profile = first_started_profile(home, program)
        (profile / "user.js").write_text("".join(
            f'user_pref("{name}", {value});\n' for name, value in FIREFOX_FIRST_RUN.items()))
        command = [program, "--no-remote", "--profile", profile, site.url]
        environment = firefox_environment(home, on_screen=True)
    else:
        arguments, environment = chromium_profile(home)
        command = [program, *arguments, site.url]
    # Chromium reads the home's NSS database alone, so a home without Firefox profiles will do.
    trust_through_cert_util(zevra_home, firefox=kind == "firefox")
    # In a process group of its own, whose every process is gone before the home is removed.
    with subprocess.Popen(command, env=environment, start_new_session=True,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as browser:
        try:
            while browser.poll() is None:
                if site.enrolled.wait(0.2):
                    print("The page has reached the agent.", flush=True)
                    browser.wait()
        finally:
            end_group(browser)


def end_group(leader):
    """Ends the processes of the leader's group, as the leader itself would on its own end."""
    for stop, patience in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(leader.pid, stop)
        leader.poll()
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            try:
                os.killpg(leader.pid, 0)
            except ProcessLookupError:
                return
            leader.poll()
            time.sleep(0.1)


class Walk:
    """Does what a page would do, and says how each step went."""

    def __init__(self, site, agent):
        self.site = site
        self.page = Page(agent).open()
        print(f"Opened a secure channel to {agent.url}")

    def step(self, title, module, command, parameters):
        reply = self.page.call(module, command, parameters)
        answer = reply["data"] if reply["code"] == 0 else reply
        if answer["code"] != 0:
            sys.exit(f"{title}: failed with {answer}")
        print(f"{title}: done")
        return answer["data"]

    def issue(self):
        enrolment = self.site.authority.enrol()
        print(f"Enrolled at the authority: reference number {enrolment['reference']}")
        options = self.site.description["issuance"] | {
            "baseMedia": "HARD", "refNum": enrolment["reference"], "authCode": enrolment["code"],
            "certPwd": PASSWORD}
        issued = self.step("Issue a certificate", "AxQMClientX", "certIssue", {"options": options})
        print(f"    to {issued['certDN']}\n    in {issued['certPath']}")
        return issued

    def sign_and_verify(self, dn):
        options = {"subjectDN": dn, "password": PASSWORD}
        signed = self.step("Sign a text with the toolkit", "QMToolkit", "signData",
                           {"data": "홍길동 agrees to pay 10,000 won.", "options": options})
        verified = self.step("Verify the signature", "QMToolkit", "verifySignedData",
                             {"data": signed["signedData"]})
        print(f"    \"{verified['content']}\", signed by {verified['signerInfo'][0]['subjectDN']}")


def main():
    asked = sys.argv[1] if len(sys.argv) > 1 else None
    for stop in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(stop, signal.default_int_handler)
    with contextlib.suppress(KeyboardInterrupt), contextlib.ExitStack() as running:
        home = Path(running.enter_context(tempfile.TemporaryDirectory(prefix="zevra-demo-")))
        # The agent's and the tools' settings and caches, such as the graphics driver's shader
        # cache on a screen, go in the throwaway home too, not in the user's.
        os.environ.update(ZEVRA_HOME=str(home), no_proxy="*",
                          XDG_CONFIG_HOME=str(home / "home/.config"),
                          XDG_CACHE_HOME=str(home / "home/.cache"),
                          MESA_SHADER_CACHE_DIR=str(home / "home/.cache/mesa_shader_cache"))
        # What the agent, the authority and the browser would leave in the temporary folder, or
        # in Qt's stand-in for a session's runtime folder there, goes with the home, unless its
        # path is too long for the sockets that Chromium makes there.
        (home / "run").mkdir(mode=0o700)
        os.environ.setdefault("XDG_RUNTIME_DIR", str(home / "run"))
        if len(str(home)) <= LONGEST_TEMPORARY_FOLDER:
            (home / "tmp").mkdir()
            tempfile.tempdir = str(home / "tmp")
            os.environ["TMPDIR"] = tempfile.tempdir
        authority = running.enter_context(Authority(home / "authority"))
        authority.write_client_configuration(data_folder() / PROGRAM_FOLDER)
        agent = running.enter_context(Agent(make_credentials(home / "credentials")))
        site = running.enter_context(Site(authority, agent))

        print(f"\nAgent               {agent.url}\n"
              f"Practice authority  {authority.describe()['http_url']}\n"
              f"Example page        {site.url}\n"
              f"Throwaway home      {home}\n", flush=True)
        # An X server's, or a Wayland compositor's with or without one.
        if os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
            kind, program = chosen_browser(asked)
            print(f"Opening the page in {program}. Close it or press Ctrl+C to stop.", flush=True)
            browse(site, home, kind, program)
        else:
            print("There is no display, so this walks through the page's steps and then stops.\n")
            walk = Walk(site, agent)
            walk.sign_and_verify(walk.issue()["certDN"])
    print("\nEverything has been stopped, and the throwaway home removed.")


if __name__ == "__main__":
    main()

"""Walks the example page's main road in a browser on a virtual screen, through the real dialogs,
and keeps a picture of the whole screen at each step, to be looked at:

    PYTHONPATH=tests python3 -m support.main_road chromium|firefox FOLDER [--bare]

With --bare the screen has no window manager. The pictures go to FOLDER, numbered in order.
"""

import argparse
import contextlib
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from practice.authority import Authority
from practice.web_site import PROGRAM_FOLDER, Site
from support import BUILD_DIR, virtual_display, wait_for
from support.agent import Agent, data_folder, make_credentials
from support.browser import browser_of
from support.screen import Screen

PASSWORD = "Practice#2468"
NEW_PASSWORD = "Changed#13579"
SELECTION = "인증서 선택"


def file_name(title):
    return title.replace(" ", "_").replace("/", "_")


class Walk:
    """The page in the browser and the agent's dialogs on the screen, with a picture of each."""

    def __init__(self, browser, screen, folder):
        self.browser, self.screen, self.folder = browser, screen, folder
        self.pictures = 0
        self.answers_seen = 0

    def picture(self, name):
        self.pictures += 1
        path = self.folder / f"{self.pictures:02}-{name}.png"
        subprocess.run([BUILD_DIR / "tests/grab_screen", path], check=True)
        print(f"  {path.name}", flush=True)

    def value(self, field):
        return self.browser.execute_script(
            "return document.getElementById(arguments[0]).value", field)

    def click(self, label):
        print(f"{label}", flush=True)
        self.browser.click(f"//button[text()='{label}']")

    def dialog(self, title, *keys, closes=True):
        """Pictures the dialog with that title, then types the keys into it."""
        try:
            self.screen.wait_for(title)
        except AssertionError as error:
            self.picture("no-" + file_name(title))
            raise SystemExit(str(error))
        self.picture(file_name(title))
        if closes:
            self.screen.answer(title, *keys)
        else:
            self.screen.type(title, *keys)

    def view(self, title):
        """Pictures the selection dialog, and double-clicks the certificate's row."""
        window = self.screen.wait_for(title)
        self.picture(file_name(title))
        subprocess.run(["xdotool", "mousemove", "--window", window, "60", "230", "click",
                        "--repeat", "2", "1"], check=True)

    def answer(self, name):
        """The text of the page's next answer, once it succeeded."""
        def unseen():
            entries = self.browser.execute_script("""
                return [...document.querySelectorAll("#answers li")].map((entry) =>
                    [entry.className, entry.querySelector("pre").textContent]);""")
            return entries[:len(entries) - self.answers_seen]
        try:
            outcome, text = wait_for(unseen, 120)[-1]
        except AssertionError:
            self.picture(f"{name}-not-answered")
            raise SystemExit(f"{name}: no answer; on the screen: {self.screen.windows()}")
        self.answers_seen += 1
        self.picture(name)
        if outcome != "succeeded":
            raise SystemExit(f"{name}: {outcome}: {text}")
        return json.loads(text) if text.startswith(("{", "[")) else text

    def choose(self, password):
        self.dialog(SELECTION, "<Tab>", password, "<Return>")

    def new_password(self, password):
        self.dialog("새로운 인증서 암호 입력", "<space>", password, "<Tab>", password, "<Return>")


def issue_and_sign(walk):
    """The road's first steps: a certificate issued with dialogs, then a text signed with it."""
    walk.click("Issue with dialogs")
    walk.dialog("최상위 인증기관 신뢰확인", "<Return>")
    walk.dialog("인증서 발급/재발급", walk.value("reference"), "<Tab>", walk.value("code"),
                "<Return>")
    walk.dialog("인증서 저장 위치 선택", "<Return>", closes=False)
    walk.dialog("주의", "<alt+y>")
    walk.new_password(PASSWORD)
    walk.answer("issued")

    walk.click("Sign")
    walk.choose(PASSWORD)
    walk.answer("signed")


def main_road(walk, home, copy=True):
    """The whole road; the exported file goes to home. The copy needs a removable disk."""
    walk.picture("page")
    issue_and_sign(walk)

    walk.click("Sign data")
    walk.choose(PASSWORD)
    walk.answer("toolkit-signed")
    walk.click("Verify data")
    walk.answer("verified")
    walk.click("Seal")
    walk.answer("sealed")

    walk.click("Sign invoice")
    walk.choose(PASSWORD)
    walk.answer("invoice-signed")
    walk.click("Verify invoice")
    walk.answer("invoice-verified")

    walk.click("View")
    walk.view(SELECTION)
    walk.dialog("인증서 정보", "<Return>")
    walk.dialog(SELECTION, "<Escape>")
    walk.answer("viewed")

    if copy:
        walk.click("Copy")
        walk.choose(PASSWORD)
        walk.dialog("인증서 저장 위치 선택", "<space>", "<Return>", closes=False)
        walk.dialog("이동식 디스크 선택", "<Return>")
        walk.answer("copied")

    walk.click("Export")
    walk.choose(PASSWORD)
    walk.dialog("내보내기", str(home / "exported.pfx"), "<Return>")
    walk.answer("exported")

    walk.click("Import")
    walk.dialog("가져오기", str(home / "exported.pfx"), "<Return>")
    walk.dialog("인증서 암호", PASSWORD, "<Return>", closes=False)
    walk.dialog("주의", "<alt+y>")  # The certificate is on the hard disk already.
    walk.answer("imported")

    walk.click("Change password")
    walk.choose(PASSWORD)
    walk.new_password(NEW_PASSWORD)
    walk.answer("password-changed")

    walk.click("Renew")
    walk.choose(NEW_PASSWORD)
    walk.answer("renewed")

    walk.click("Suspend")
    walk.choose(NEW_PASSWORD)
    walk.answer("suspended")

    walk.click("Revoke")
    walk.choose(NEW_PASSWORD)
    walk.dialog("인증서 폐지 사유 선택", "<Return>")
    walk.dialog("확인", "<alt+y>")
    walk.dialog("확인", "<alt+n>")
    walk.answer("revoked")

    walk.click("Delete")
    walk.choose(NEW_PASSWORD)
    walk.dialog("주의", "<alt+y>")
    walk.answer("deleted")


def main():
    arguments = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    arguments.add_argument("browser", choices=["chromium", "firefox"])
    arguments.add_argument("folder", type=Path)
    arguments.add_argument("--bare", action="store_true", help="no window manager")
    options = arguments.parse_args()
    options.folder.mkdir(parents=True, exist_ok=True)
    with contextlib.ExitStack() as running:
        home = Path(running.enter_context(tempfile.TemporaryDirectory(prefix="zevra-road-")))
        os.environ.update(ZEVRA_HOME=str(home), no_proxy="*", TZ="KST-9",
                          XDG_CONFIG_HOME=str(home / "home/.config"),
                          XDG_CACHE_HOME=str(home / "home/.cache"))
        os.environ.pop("WAYLAND_DISPLAY", None)
        (home / "media/E").mkdir(parents=True)  # A removable disk, for the copy.
        os.environ["DISPLAY"] = running.enter_context(virtual_display(managed=not options.bare))
        authority = running.enter_context(Authority(home / "authority"))
        authority.write_client_configuration(data_folder() / PROGRAM_FOLDER)
        agent = running.enter_context(Agent(make_credentials(home / "credentials")))
        site = running.enter_context(Site(authority, agent))
        browser = running.enter_context(browser_of(options.browser, home, agent, headless=False))
        browser.get(site.url)
        walk = Walk(browser, Screen(agent.process), options.folder)
        wait_for(lambda: walk.value("reference"), 60)
        main_road(walk, home)
    print("The whole road was walked.")


if __name__ == "__main__":
    sys.exit(main())

"""The whole suite as a subscriber meets it: agent, dialogs, authority and a page."""

import contextlib
import os
from pathlib import Path

import pytest

from practice.web_site import PROGRAM_FOLDER, Site
from support import wait_for
from support.agent import data_folder
from support.browser import SeleniumPage, chromium, firefox
from support.screen import Screen


@pytest.fixture
def site(authority, agent):
    authority.write_client_configuration(data_folder() / PROGRAM_FOLDER)
    with Site(authority, agent) as serving:
        yield serving


@pytest.fixture
def screen(display, agent):
    """Name it before every fixture that starts the agent, which must find the display."""
    return Screen(agent.process)


class ExamplePage:
    def __init__(self, browser, screenshots):
        self.browser = browser
        self.screenshots = screenshots
        self.answers_seen = 0

    def value(self, field):
        return self.browser.execute_script(
            "return document.getElementById(arguments[0]).value", field)

    def click(self, label):
        self.browser.click(f"//button[text()='{label}']")

    def answer(self):
        """The outcome and the text of the next answer that the page shows."""
        def unseen():
            entries = self.browser.execute_script("""
                return [...document.querySelectorAll("#answers li")].map((entry) =>
                    [entry.className, entry.querySelector("pre").textContent]);""")
            return entries[:len(entries) - self.answers_seen]
        outcome, text = wait_for(unseen, 120)[-1]
        self.answers_seen += 1
        return outcome, text

    def screenshot(self, name):
        self.browser.save_screenshot(self.screenshots / f"{name}.png")


@pytest.fixture(params=["chromium", "firefox"])
def example_page(request, site, agent, home):
    """The example page in a browser that verifies the agent's TLS certificate."""
    with contextlib.ExitStack() as stack:
        if request.param == "chromium":
            browser = SeleniumPage(stack.enter_context(chromium(home / "browser", agent.root)))
        else:
            browser = stack.enter_context(firefox(home))
        browser.get(site.url)
        # ZEVRA_SCREENSHOTS keeps them, one folder for each browser.
        screenshots = Path(os.environ.get("ZEVRA_SCREENSHOTS", home)) / request.param
        screenshots.mkdir(parents=True, exist_ok=True)
        page = ExamplePage(browser, screenshots)
        wait_for(lambda: page.value("reference"), 60)
        yield page

"""The whole suite as a subscriber meets it: agent, dialogs, authority and a page."""

import pytest

from practice.web_site import PROGRAM_FOLDER, Site
from support import wait_for
from support.agent import data_folder
from support.browser import browser_of, screenshots_of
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
    with browser_of(request.param, home, agent) as browser:
        browser.get(site.url)
        page = ExamplePage(browser, screenshots_of(request.param, home))
        wait_for(lambda: page.value("reference"), 60)
        yield page

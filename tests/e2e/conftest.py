"""The whole suite as a subscriber meets it: agent, dialogs, authority and a page."""

import pytest

from practice.web_site import PROGRAM_FOLDER, Site
from support import wait_for
from support.agent import data_folder
from support.browser import chromium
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
    def __init__(self, driver):
        self.driver = driver
        self.answers_seen = 0

    def value(self, field):
        return self.driver.find_element("id", field).get_attribute("value")

    def click(self, label):
        self.driver.find_element("xpath", f"//button[text()='{label}']").click()

    def answer(self):
        """The outcome and the text of the next answer that the page shows."""
        def unseen():
            entries = self.driver.find_elements("css selector", "#answers li")
            return entries[:len(entries) - self.answers_seen]
        entry = wait_for(unseen, 120)[-1]
        self.answers_seen += 1
        text = entry.find_element("tag name", "pre").get_attribute("textContent")
        return entry.get_attribute("class"), text


@pytest.fixture
def example_page(site, agent, home):
    """The example page in Chromium, which verifies the agent's TLS certificate."""
    with chromium(home / "browser", agent.root) as driver:
        driver.get(site.url)
        page = ExamplePage(driver)
        wait_for(lambda: page.value("reference"), 60)
        yield page

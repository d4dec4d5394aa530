"""How the example page reaches the agent from a site on the internet, and why it says it cannot:
the browser's permission to reach this device, a root that the browser does not trust, no agent."""

import time
from urllib.parse import urlsplit

import pytest

from support.browser import browser_of, screenshots_of
from support import free_port, wait_for

BROWSERS = ["chromium", "firefox"]
PERMISSION = "loopback-network"
PROBE_SECONDS = 2
REFUSED = "The browser does not let this page reach apps on this device."
ASKING = "The browser is still asking whether this page may reach apps on this device."
UNTRUSTED = "An agent is running, but the browser does not trust its certificate."
NO_AGENT = "No agent could be reached."
# Headless Chromium has nobody to ask and refuses at once; headless Firefox keeps asking.
FIRST_ANSWER = {"chromium": REFUSED, "firefox": ASKING}


def status(browser):
    return browser.execute_script("""const shown = document.getElementById("status");
                                     return [shown.className, shown.innerText];""")


def shown(browser, kind, seconds=60):
    """The text of the page's status once it is of that kind."""
    return wait_for(lambda: status(browser)[0] == kind and status(browser)[1], seconds)


def origin(site):
    return "http://" + urlsplit(site.url).netloc


@pytest.mark.parametrize("kind", BROWSERS)
def test_a_permission_given_after_several_probes_still_opens_the_channel(kind, site, agent, home):
    site.description["probeTimeout"] = PROBE_SECONDS * 1000
    public = urlsplit(site.url).port
    with browser_of(kind, home, agent, public_site_port=public) as browser:
        browser.get(site.url)
        assert shown(browser, "waiting").startswith(FIRST_ANSWER[kind])
        screenshots = screenshots_of(kind, home)
        browser.save_screenshot(screenshots / "asking.png")

        time.sleep(3 * PROBE_SECONDS)  # The user takes longer than a probe may.
        assert status(browser)[0] == "waiting"
        browser.set_permission(origin(site), PERMISSION, "granted")
        assert shown(browser, "succeeded") == f"Secure channel open to the agent at {agent.url}"
        assert wait_for(lambda: browser.execute_script(
            'return document.getElementById("reference").value'))
        browser.save_screenshot(screenshots / "allowed.png")


@pytest.mark.parametrize("kind", BROWSERS)
@pytest.mark.parametrize("cause, message, remedy", [
    ("refused", REFUSED, "Allow this site to reach apps on this device"),
    ("untrusted", UNTRUSTED, "Install the agent's root with jxQMCertUtil, and restart"),
    ("absent", NO_AGENT, "Start the agent (jxQM), or install it."),
])
def test_each_failure_shows_its_cause_and_what_to_do(
        kind, cause, message, remedy, site, agent, home):
    site.description |= {"probeTimeout": PROBE_SECONDS * 1000, "permissionWait": 3000}
    if cause == "absent":
        site.description["ports"] = [free_port()]
    public = urlsplit(site.url).port if cause == "refused" else None
    trusting = cause != "untrusted"
    with browser_of(kind, home, agent, trusting, public_site_port=public) as browser:
        if cause == "refused":
            browser.set_permission(origin(site), PERMISSION, "denied")
        browser.get(site.url)
        first, second = shown(browser, "failed").split("\n")
        assert first == message and second.startswith(remedy)
        assert second.endswith("Then reload this page.")
        browser.save_screenshot(screenshots_of(kind, home) / f"{cause}.png")

"""How the example page reaches the agent from a site on the internet, and why it says it cannot:
the browser's permission to reach this device, refused or not yet given, a root that the browser
does not trust, no agent."""

import time
from urllib.parse import urlsplit

import pytest

from support.browser import LOCAL_NETWORK_PERMISSION, browser_of, screenshots_of
from support import free_port, wait_for

BROWSERS = ["chromium", "firefox"]
PROBE_SECONDS = 2
# Longer than the page script's own probe, 20 s.
USER_SECONDS = 30
REFUSED = "The browser does not let this page reach apps on this device."
ASKING = "The browser is still asking whether this page may reach apps on this device."
UNTRUSTED = "An agent is running, but the browser does not trust its certificate."
NO_AGENT = "No agent could be reached."


def status(browser):
    return browser.execute_script("""const shown = document.getElementById("status");
                                     return [shown.className, shown.innerText];""")


def shown(browser, kind, seconds=60):
    """The text of the page's status once it is of that kind."""
    return wait_for(lambda: status(browser)[0] == kind and status(browser)[1], seconds)


def origin(site):
    return "http://" + urlsplit(site.url).netloc


def public_browser(kind, home, agent, site, trusting=True):
    """The browser, to which the site counts as one on the internet. Headless Chromium has nobody
    to ask and refuses at once, so Chromium is on a screen, where it asks as it does a user."""
    return browser_of(kind, home, agent, trusting, public_site_port=urlsplit(site.url).port,
                      headless=kind != "chromium")


@pytest.mark.parametrize("kind", BROWSERS)
def test_a_permission_given_after_the_probe_has_run_out_still_opens_the_channel(
        kind, display, site, agent, home):
    with public_browser(kind, home, agent, site) as browser:
        browser.get(site.url)
        # Told while the browser asks, long before the script's own probe of 20 s runs out.
        assert shown(browser, "waiting", seconds=10).startswith(ASKING)
        screenshots = screenshots_of(kind, home)
        browser.save_screenshot(screenshots / "asking.png")

        time.sleep(USER_SECONDS)
        assert status(browser)[0] == "waiting"
        browser.set_permission(origin(site), LOCAL_NETWORK_PERMISSION, "granted")
        assert shown(browser, "succeeded") == f"Secure channel open to the agent at {agent.url}"
        assert wait_for(lambda: browser.execute_script(
            'return document.getElementById("reference").value'))
        browser.save_screenshot(screenshots / "allowed.png")


@pytest.mark.parametrize("kind", BROWSERS)
@pytest.mark.parametrize("cause, message, remedy", [
    ("refused", REFUSED, "Allow this site to reach apps on this device"),
    ("pending", ASKING, "Answer the browser's question next to the address bar"),
    ("untrusted", UNTRUSTED, "Install the agent's root with jxQMCertUtil, and restart"),
    ("absent", NO_AGENT, "Start the agent (jxQM), or install it."),
])
def test_each_failure_shows_its_cause_and_what_to_do(
        kind, cause, message, remedy, display, site, agent, home):
    site.description |= {"probeTimeout": PROBE_SECONDS * 1000, "permissionWait": 3000}
    if cause == "absent":
        site.description["ports"] = [free_port()]
    if cause in ("refused", "pending"):
        opened = public_browser(kind, home, agent, site)
    else:
        opened = browser_of(kind, home, agent, trusting=cause != "untrusted")
    with opened as browser:
        if cause == "refused":
            browser.set_permission(origin(site), LOCAL_NETWORK_PERMISSION, "denied")
        browser.get(site.url)
        first, second = shown(browser, "failed").split("\n")
        assert first == message and second.startswith(remedy)
        assert second.endswith("Then reload this page.")
        browser.save_screenshot(screenshots_of(kind, home) / f"{cause}.png")

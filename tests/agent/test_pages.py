"""Pages of different origins in one Chromium, through examples/web/jxqm.js: what one page's user
did with a module instance stays out of another page's reach, even when neither sends a Referer."""

import pytest

from support import SOURCE_DIR
from support.browser import chromium, serve_folder


def write_site(folder):
    folder.mkdir()
    (folder / "jxqm.js").symlink_to(SOURCE_DIR / "examples/web/jxqm.js")
    (folder / "index.html").write_text('<!doctype html><script src="jxqm.js"></script><body>')
    return folder


@pytest.fixture
def browser(tmp_path, credentials):
    with chromium(tmp_path / "browser", credentials / "jxQMCA.crt") as driver:
        yield driver


def open_tab(browser, address):
    browser.switch_to.new_window("tab")
    browser.get(address)
    return browser.current_window_handle


def count(browser, tab, probe):
    """The instance's count after one more "count"; each tab keeps one channel."""
    browser.switch_to.window(tab)
    return browser.execute_script("""
        globalThis.agent ??= await JxQM.connect({publicKey: arguments[0], ports: [arguments[1]]});
        return agent.call("Probe", "count");""", probe.public_key, probe.port)


def test_pages_without_referrer_share_no_instance_across_origins(tmp_path, browser, probe):
    site = write_site(tmp_path / "site")
    with serve_folder(site, {"Referrer-Policy": "no-referrer"}) as bank, \
            serve_folder(site, {"Referrer-Policy": "no-referrer"}) as other:
        tabs = {"bank": open_tab(browser, bank), "bank again": open_tab(browser, bank),
                "other site": open_tab(browser, other),
                "file": open_tab(browser, (site / "index.html").as_uri()),
                "another file": open_tab(browser, (site / "index.html").as_uri())}
        counts = {name: [count(browser, tab, probe) for _ in range(2)]
                  for name, tab in tabs.items()}
    # Pages of one origin share instances, as pages of one referring URL always did. A page that
    # names no origin shares with nobody.
    assert counts == {"bank": [1, 2], "bank again": [3, 4], "other site": [1, 2],
                      "file": [1, 2], "another file": [1, 2]}

"""examples/web/jxqm.js and the other reply forms in Chromium, which verifies the agent's TLS."""

import pytest

from support import SOURCE_DIR, free_port, openssl
from support.agent import PROBE_AGENT, Agent
from support.browser import chromium, serve_folder


@pytest.fixture(scope="module")
def browser(tmp_path_factory, credentials):
    site = tmp_path_factory.mktemp("site")
    (site / "jxqm.js").symlink_to(SOURCE_DIR / "examples/web/jxqm.js")
    (site / "index.html").write_text('<!doctype html><script src="jxqm.js"></script><body>')
    with serve_folder(site) as address, \
            chromium(tmp_path_factory.mktemp("browser"), credentials / "jxQMCA.crt") as driver:
        driver.get(address)
        yield driver


def run(browser, body, *values):
    return browser.execute_script(f"return (async (...values) => {{ {body} }})(...arguments)",
                                  *values)


def connect(browser, public_key, ports):
    return run(browser, """
        globalThis.agent = await JxQM.connect({publicKey: values[0], ports: values[1]});
        return agent.versions.jx;""", public_key, ports)


def test_finds_the_agent_and_gives_each_call_its_own_outcome(browser, probe):
    assert connect(browser, probe.public_key, [free_port(), probe.port]) == "1,0,1,5"
    assert run(browser, """
        const outcome = (cmd, parameters) => agent.call("Probe", cmd, parameters)
            .catch((error) => [error.source, error.code, error.message]);
        return Promise.all([
            outcome("queuedEcho", {text: "전자서명"}),
            outcome("echo", {code: 0, data: "x".repeat(300000)}).then((text) => text.length),
            outcome("queuedEcho", {code: -1, errorMessage: "취소"}),
            outcome("queuedRefuse"),
            outcome("unknown"),
        ]);""") == [{"text": "전자서명"}, 300000, ["component", -1, "취소"],
                    ["agent", 3, "refused"], ["agent", 5, "알수 없는 Cmd : unknown"]]


def test_carries_on_after_the_agent_has_restarted(browser, credentials):
    port = free_port()
    with Agent(credentials, PROBE_AGENT, port=port) as first:
        connect(browser, first.public_key, [port])
    with Agent(credentials, PROBE_AGENT, port=port):
        assert run(browser, 'return agent.call("Probe", "count")') == 1


def test_refuses_an_agent_that_lacks_the_channel_key(browser, probe):
    stranger = openssl("pkey", "-pubout", input=openssl("genrsa", "2048")).decode()
    with pytest.raises(Exception, match="No agent could be reached"):
        connect(browser, stranger, [probe.port])


def test_jsonp_and_iframe_replies_reach_the_page(browser, agent):
    replies = run(browser, """
        const load = (tag, request, more = "") => document.body.append(Object.assign(
            document.createElement(tag),
            {src: `${values[0]}/?data=${encodeURIComponent(JSON.stringify(request))}${more}`}));
        const jsonp = new Promise((resolve) => { globalThis.answer = resolve; });
        const message = new Promise((resolve) => { onmessage = (e) => resolve(e.data); });
        load("script", {cmd: "x.jxGetVersion"}, "&callback=answer");
        load("iframe", {cmd: "x.y", rtype: "iframe"});
        return [(await jsonp).data.jx, JSON.parse(await message).errorMessage];""", agent.url)
    assert replies == ["1,0,1,5", "SID가 없음"]

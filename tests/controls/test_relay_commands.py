"""The relay commands, from a page through the agent and both controls to the relay library."""

from support import BUILD_DIR
from support.agent import Agent, Page, data_folder

OPTIONS = {"relayServerURL": "https://relay.example/", "relayGroup": "g1", "relaySiteName": "bank"}


def relay(agent, cmd):
    return Page(agent).open().call("AxQMClientX", cmd, {"options": OPTIONS})["data"]


def test_the_shipped_library_refuses(agent):
    for cmd in ("certRelaySend", "certRelayRecv"):
        assert relay(agent, cmd) == {"code": -3, "errorMessage": ""}


def test_a_deployments_library_gets_the_pages_settings(credentials, home):
    library = BUILD_DIR / "tests" / "librecording_relay.so"
    (data_folder() / "zevra.conf").write_text(f"[Relay]\nLibrary={library}\n")
    with Agent(credentials) as agent:
        for cmd in ("certRelaySend", "certRelayRecv"):
            assert relay(agent, cmd) == {"code": 0, "data": ""}

    sent, received = (line.split(";") for line in (home / "relay.txt").read_text().splitlines())
    assert (sent[0], sent[2], *sent[10:12]) == ("send", "bank", "https://relay.example/", "g1")
    assert received[:4] == ["receive", "bank", "https://relay.example/", "g1"]

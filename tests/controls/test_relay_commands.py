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

    directories = "".join(
        f"{name}:ldap.{name.lower()}.example:389|"
        for name in ("KISA", "KICA", "SignKorea", "Yessign", "CrossCert", "Quillmark", "NCASign")
    )
    null = "<null>"
    assert (home / "relay.txt").read_text().splitlines() == [
        ";".join(["send", null, "bank", directories, null, "", "BASE", null, null, null])
        + ";https://relay.example/;g1;",
        "receive;bank;https://relay.example/;g1;",
    ]

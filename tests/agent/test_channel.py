"""The secure channel and the dispatcher, through a client of their own."""

import shutil

import pytest
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.padding import MGF1, OAEP

from support import wait_for
from support.agent import Agent, Page, configure


def failure(code, message, rid=0, **members):
    return {"code": code, "errorMessage": message, "rid": rid, **members}


def test_invoke_enciphers_for_the_page_in_the_code_page(agent):
    page = Page(agent).open()
    reply = page.channel("INVOKE", data="abc 가")
    assert sorted(reply) == ["code", "data", "errorMessage", "rid"]
    assert reply["data"]["sid"] == page.sid
    assert page.from_agent.decrypt(reply["data"]["data"]) == "abc 가".encode("cp949")


def test_a_second_init_replaces_the_keys_and_a_failed_one_keeps_them(agent):
    page = Page(agent).open()
    before = page.channel("invoke", data="abc")
    assert page.channel("init", nonce="AAAA") == failure(7, "decrypt nonce fail : 2")
    assert page.channel("invoke", data="abc") == before
    assert page.open().channel("invoke", data="abc") != before


def test_channel_failures(agent):
    page = Page(agent)
    assert page.channel("close") == failure(3, "잘못된 보안채널 파라미터")
    # A block of the key's size padded otherwise is refused, not taken as some other nonce.
    oaep = OAEP(MGF1(hashes.SHA256()), hashes.SHA256(), None)
    for nonce in ("", "!", "/" * 344, page.encrypt_nonce(b""), page.encrypt_nonce(b"n", oaep)):
        assert page.channel("init", nonce=nonce) == failure(7, "decrypt nonce fail : 2")
    assert page.channel("invoke", data="abc") == failure(7, "not inited : 1")


@pytest.mark.parametrize("damage, message", [
    (lambda record: None, "decrypt nonce fail : 2"),
    (lambda record: record + b"\0", "decrypt nonce fail : 2"),
    (lambda record: record[:96] + bytes(16) + record[112:], "decrypt nonce fail : 2"),
    (lambda record: record[:-17] + bytes([record[-17] ^ 0x80]) + record[-16:],
     "DecryptFinal fail : 4"),
], ids=["missing", "wrong size", "no key file", "bad padding"])
def test_an_unusable_key_record_fails_init_until_it_is_mended(home, credentials, damage, message):
    record = home / "record"
    if damaged := damage((credentials / "AgentKeyBlob.bin").read_bytes()):
        record.write_bytes(damaged)
    configure(agentKeyBlob=record)
    with Agent(credentials) as agent:
        page = Page(agent)
        assert page.channel("init", nonce=page.encrypt_nonce(b"nonce")) == failure(7, message)
        shutil.copy(credentials / "AgentKeyBlob.bin", record)
        page.open()


def flood(agent, sids, referrer="https://bank.example/"):
    page = Page(agent, referrer=referrer)
    for sid in sids:
        assert page.post({"sid": str(sid), "cmd": "invoke"}, "/sc")["code"] == 7


def test_a_flood_of_sids_drops_the_least_recently_used_channels(agent):
    used, idle = Page(agent).open(), Page(agent).open()
    flood(agent, range(254))
    assert used.channel("invoke")["code"] == 0
    newest = Page(agent).open()
    assert [page.channel("invoke")["code"] for page in (idle, used, newest)] == [7, 0, 0]


def test_a_site_that_floods_drops_its_own_channels(agent):
    pages = [Page(agent).open() for _ in range(3)]
    flood(agent, range(4000), referrer="https://flood.example/")
    assert [page.channel("invoke")["code"] for page in pages] == [0, 0, 0]


def test_a_flood_from_many_sites_drops_no_channel_that_pages_use(agent):
    pages = [Page(agent).open() for _ in range(3)]
    flooder = Page(agent)
    for sid in range(2000):
        flooder.headers["Referer"] = f"https://flood{sid}.example/"
        assert flooder.post({"sid": str(sid), "cmd": "invoke"}, "/sc")["code"] == 7
        if sid % 50 == 0:
            assert [page.channel("invoke")["code"] for page in pages] == [0, 0, 0], sid


def test_checks_before_a_module_runs(probe):
    page = Page(probe).open()
    call = {"module": "Probe", "cmd": "echo", "sid": page.sid}
    undecipherable = failure(7, "데이터 복호화 오류")
    for request, expected in [
        ({"cmd": "jxGetVersion"}, failure(3, "Module 또는 Cmd 파라미터가 없음.")),
        ({"cmd": "Probe.JXGETVERSION"}, failure(3, "SID가 없음")),
        ({**call, "module": "Other"}, failure(5, "모듈 이름이 없음")),
        ({**call, "data": {"plain": 1}}, undecipherable),
        ({**call, "data": "AAAA"}, undecipherable),
        ({**call, "data": page.to_agent.encrypt(b"")}, undecipherable),
        ({**call, "data": page.to_agent.encrypt(b"{}"), "sid": "unopened"}, undecipherable),
    ]:
        assert page.post(request) == expected, request


def test_only_success_is_enciphered(probe):
    page = Page(probe).open()
    assert page.send("Probe", "echo", {"이름": "똠방각하 ☃😀"}) == failure(
        0, "", 1, enc=True, data={"이름": "똠방각하 ??"})
    assert page.send("Probe", "refuse") == failure(3, "refused", 2, enc=False)
    assert page.send("Probe", "queuedEcho", {"a": 1}) == failure(2, "", 3, enc=False, data="")
    assert page.result("Probe", 3) == {"code": 0, "data": {"a": 1}, "rid": 3}
    assert page.send("Probe", "echo", b"no JSON")["data"] == {}


def test_an_escaped_character_gives_the_same_bytes_as_the_character(probe):
    page = Page(probe).open()
    for parameters in ('{"text":"가a"}', r'{"text":"\uac00\u0061"}'):
        assert page.send("Probe", "hex", parameters.encode())["data"] == "b0a161"


def test_an_instance_belongs_to_a_browser_a_referrer_and_a_spelling(probe):
    def count(module="Probe", **who):
        return Page(probe, **who).open().send(module, "count")["data"]

    assert [count(), count(user_agent="Chrome/121")] == [1, 2]
    assert [count("probe"), count(user_agent="Firefox/1"), count(referrer="x")] == [1, 1, 1]


def test_get_result_does_not_keep_an_instance_alive(probe):
    polling, working = Page(probe).open(), Page(probe, referrer="other").open()

    def let_pass(minutes):
        before = working.send("Probe", "minutes")["data"]
        probe.process.stdin.write(chr(minutes))
        probe.process.stdin.flush()
        wait_for(lambda: working.send("Probe", "minutes")["data"] == before + minutes)

    assert polling.send("Probe", "count")["data"] == working.send("Probe", "count")["data"] == 1
    let_pass(20)
    assert polling.send("Probe", "getResult")["data"] == []
    let_pass(6)
    assert [page.send("Probe", "count")["data"] for page in (polling, working)] == [1, 2]


def test_busy_instances_of_one_site_leave_room_for_other_sites(probe):
    def hang(referrer):
        return Page(probe, referrer=referrer).open().send("Probe", "queuedHang")["code"]

    # One page per Referer, each with a command that never ends.
    codes = [hang(f"https://evil.example/{n}") for n in range(256)]
    assert codes == [2] * 64 + [5] * 192
    reply = Page(probe, referrer="https://evil.example/more").open().send("Probe", "echo")
    assert reply["errorMessage"] == "사용 중인 모듈이 너무 많음"
    for n in range(3):
        page = Page(probe, referrer=f"https://bank{n}.example/").open()
        assert page.send("Probe", "echo", {"n": n})["data"] == {"n": n}

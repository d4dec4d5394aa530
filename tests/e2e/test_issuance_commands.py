"""The commands of the module "AxQMClientX", through the real agent."""

import contextlib
import multiprocessing
import os
import queue
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import pytest

from support import SOURCE_DIR
from practice.authority.servers import SLOW_SECONDS
from practice.web_site import PROGRAM_FOLDER
from support.agent import Page, data_folder
from support.browser import screenshots_of
from support.desktop import gnome_desktop
from support.machine import busyness

MODULE = "AxQMClientX"
PASSWORD = "Practice#2468"
CONFIRMATION_SECONDS = 3


def parameters(site, **options):
    return {"options": site.description["issuance"] | options, **site.description["payment"]}


def issue_parameters(site, name="Kim", password=PASSWORD):
    enrolment = site.authority.enrol(name)
    return parameters(site, refNum=enrolment["reference"], authCode=enrolment["code"],
                      certPwd=password)


def test_a_command_that_cannot_ask_its_user_is_never_a_success(site, agent):
    page = Page(agent).open()
    assert page.call(MODULE, "certIssue", issue_parameters(site))["data"]["code"] == 0

    cancelled = ("certIssue certUpdate certHold certRevoke certCopy checkPWD certChgPwd certImport "
                 "certExport checkVID certDelete certPrint saveCertToWindows makeSign makeSignV2")
    expected = dict.fromkeys(cancelled.split(), -1) | {
        "certInfoView": 0, "verifySign": 9030, "certRelaySend": -3, "certRelayRecv": -3,
        "setTimeToUserPC": -1}
    codes = {cmd: page.call(MODULE, cmd, parameters(site, useUI=True))["data"]["code"]
             for cmd in expected}
    assert codes == expected
    assert page.send(MODULE, "certissue")["code"] == 5


def test_failures_carry_their_code_and_text(site, agent):
    page = Page(agent).open()
    wrong_code = issue_parameters(site)
    wrong_code["options"]["authCode"] = "1" * 20
    unlisted_driver = parameters(site, baseMedia="PKCS11", tokenDriver="/tmp/any.so", certDN="cn=a")

    for cmd, given, code, text in [
        ("certIssue", issue_parameters(site, password="short"), 9031, "암호 정책"),
        ("certIssue", wrong_code, 9001, "인증서 발급 실패"),
        ("certHold", parameters(site, workDir="..\\elsewhere"), 9000, ""),
        ("certUpdate", unlisted_driver, 9532, "보안토큰 드라이버를 로드할 수 없습니다."),
    ]:
        answer = page.call(MODULE, cmd, given)["data"]
        assert answer["code"] == code and text in answer["errorMessage"], answer


def test_pages_at_once_get_their_own_certificates_and_no_secret_is_logged(site, agent, home):
    (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=3\n")
    requests = {name: issue_parameters(site, name, f"{name}#Secret24") for name in ("Kim", "Lee")}
    pages = {name: Page(agent, referrer=f"https://{name}.example/").open() for name in requests}

    queued = {name: page.send(MODULE, "certIssue", requests[name]) for name, page in pages.items()}
    for name, page in pages.items():
        issued = page.result(MODULE, queued[name]["rid"])["data"]["data"]
        assert issued["certDN"].startswith(f"cn={name},")
        renewal = parameters(site, certDN=issued["certDN"], certPwd=f"{name}#Secret24")
        assert page.call(MODULE, "certUpdate", renewal)["data"]["code"] == 0

    written = b"".join(file.read_bytes() for file in (home / "home").rglob("*") if file.is_file())
    assert b"SetIssueConfig" in written
    for request in requests.values():
        assert request["options"]["certPwd"].encode() not in written
        assert request["options"]["authCode"].encode() not in written


def test_an_origin_that_queues_issues_to_a_silent_authority_delays_another_by_one_turn(site, agent):
    site.authority.write_client_configuration(data_folder() / PROGRAM_FOLDER, timeout=2)
    with socket.create_server(("127.0.0.1", 0), backlog=64) as silent:
        port = silent.getsockname()[1]
        silent_issue = issue_parameters(site)
        silent_issue["options"] |= {"CAIP": "127.0.0.1", "CAPort": port, "proxyPort": port}

        def issue(page):
            start = time.monotonic()
            assert page.call(MODULE, "certIssue", silent_issue)["data"]["code"] != 0
            return time.monotonic() - start

        victim = Page(agent, referrer="https://bank.example/issue").open()
        alone = issue(victim)
        attackers = [Page(agent, referrer=f"https://attacker.example/{n}").open() for n in range(6)]
        for page in attackers:
            assert page.send(MODULE, "certIssue", silent_issue)["code"] == 2
        time.sleep(0.5)
        # In the order of arrival the victim would wait for all six and its own: seven turns.
        assert issue(victim) < 4 * alone, alone


class SilentAuthority:
    """An authority that takes every connection and never answers, and counts those it took."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0), backlog=512)
        self.port = self.listener.getsockname()[1]
        self.taken = []
        threading.Thread(target=self.take, daemon=True).start()

    def take(self):
        with contextlib.suppress(OSError):  # Closed under it.
            while True:
                self.taken.append(self.listener.accept()[0])

    def wait_for(self, count, seconds=60):
        deadline = time.monotonic() + seconds
        while len(self.taken) < count:
            assert time.monotonic() < deadline, f"{len(self.taken)} of {count} came"
            time.sleep(0.05)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.listener.close()
        for connection in self.taken:
            connection.close()


def issuing_again(agent, origin, parameters):
    """A hostile site's page, on a process of its own: one issuance after another."""
    page = Page(agent, referrer=origin + "/")
    page.headers["Origin"] = origin
    with contextlib.suppress(OSError, ValueError, AssertionError):  # The agent stops under it.
        page.open()
        while True:
            page.call(MODULE, "certIssue", parameters)


def verifying_times(page, parameters, count):
    times = []
    for _ in range(count):
        start = time.monotonic()
        answer = page.call(MODULE, "verifySign", parameters)["data"]
        times.append(time.monotonic() - start)
        assert answer["code"] == 9030, answer
    return times


def within_a_second(times):
    """Each answer comes within a second whatever the other sites do. A machine busy with more
    than it has processors stretches that second: the others' short turns ahead of the page run
    on it as slowly as everything else."""
    assert max(times) < busyness(), (times, busyness())


def test_sites_that_issue_from_a_silent_authority_hold_up_no_other_pages_verification(site, agent):
    verify_while_sites_issue_from_a_silent_authority(site, agent)


def test_sites_that_issue_onto_a_card_from_a_silent_authority_hold_up_no_verification(
        card, site, agent):
    def issue_onto_the_card(bank):
        issue = issue_parameters(site)
        issue["options"] |= onto_the_card
        answer = bank.call(MODULE, "certIssue", issue)["data"]
        assert answer["code"] == 0, answer
        # The new signing and key-management certificates, each in its application's file of
        # certificates, in records of a tag, a length and 50 bytes.
        for certificate, application in zip(
                site.authority.certificates_of(answer["data"]["certDN"])[-2:], ("sign", "km"),
                strict=True):
            assert site.authority.is_confirmed(certificate)
            records = card.command(f"records {application} 4").split()
            assert certificate.hex() in "".join(record[4:] for record in records)

    # The sites know the PIN, so that each of their issuances reads the card before it waits.
    onto_the_card = {"baseMedia": "SMARTCARD", "tokenPIN": card.pin}
    verify_while_sites_issue_from_a_silent_authority(site, agent, onto_the_card,
                                                     meanwhile=issue_onto_the_card)


def test_with_a_display_sites_that_issue_from_a_silent_authority_hold_up_no_verification(
        screen, site, agent):
    trust_the_root_on_screen(screen, site, agent)
    verify_while_sites_issue_from_a_silent_authority(site, agent)


def trust_the_root_on_screen(screen, site, agent):
    """The user trusts the root once, on the first verification, so that no later command asks."""
    first = Page(agent).open()
    queued = first.send(MODULE, "verifySign", parameters(site, data="text", signedData="c2lnbmVk"))
    screen.answer("최상위 인증기관 신뢰확인", "<Return>")
    first.result(MODULE, queued["rid"])


def verify_while_sites_issue_from_a_silent_authority(site, agent, medium=None, meanwhile=None):
    """`meanwhile` is given the bank's page while the sites issue, after its verifications."""
    # Long enough to outlast the page's commands, short enough for the agent to stop after them.
    site.authority.write_client_configuration(data_folder() / PROGRAM_FOLDER, timeout=10)
    verifying = parameters(site, data="text", signedData="c2lnbmVk")
    bank = Page(agent).open()
    quiet_times = verifying_times(bank, verifying, 20)
    within_a_second(quiet_times)
    quiet = statistics.median(quiet_times)
    context = multiprocessing.get_context("fork")
    for count in (4, 8):
        with SilentAuthority() as authority:
            silent_issue = issue_parameters(site)
            silent_issue["options"] |= (medium or {}) | {
                "CAIP": "127.0.0.1", "CAPort": authority.port, "proxyPort": authority.port}
            sites = [context.Process(target=issuing_again, daemon=True,
                                     args=(agent, f"https://a{n}.attacker.example", silent_issue))
                     for n in range(count)]
            for process in sites:
                process.start()
            try:
                authority.wait_for(count)  # As many issuances wait on it as there are sites.
                loaded = verifying_times(bank, verifying, 20)
                within_a_second(loaded)
                if meanwhile:
                    meanwhile(bank)
            finally:
                for process in sites:
                    process.kill()
                    process.join()
        # The machine's own load moves the quiet figure too: it is taken again once the sites
        # are gone, and the larger one counts. Timer noise aside, a quiet answer takes a few
        # milliseconds.
        after = verifying_times(bank, verifying, 20)  # While the sites' last issuances fail.
        within_a_second(after)
        calm = max(quiet, statistics.median(after))
        assert statistics.median(loaded) < max(2 * calm, 0.02), (count, calm, loaded)


def test_a_certificate_is_confirmed_in_time_while_another_page_keeps_a_dialog_open(
        screen, site, agent):
    trust_the_root_on_screen(screen, site, agent)
    authority = site.authority
    authority.set_confirmation_limit(CONFIRMATION_SECONDS)
    authority.misbehave("ir", "slow")
    authority.take_requests()

    bank = Page(agent, referrer="https://bank.example/").open()
    issuing = bank.send(MODULE, "certIssue", issue_parameters(site))
    assert authority.wait_for_request("ir")
    asked = time.monotonic()
    # While the bank's issuance waits for its certificate, another page takes the turns that it
    # lent, and keeps them with a dialog until long after the certificate has come.
    other = Page(agent, referrer="https://other.example/").open()
    other.send(MODULE, "certIssue", parameters(site, useUI=True))
    screen.wait_for("인증서 발급/재발급")
    time.sleep(max(0, asked + SLOW_SECONDS + CONFIRMATION_SECONDS + 1 - time.monotonic()))
    screen.answer("인증서 발급/재발급", "<Escape>")

    answer = bank.result(MODULE, issuing["rid"])["data"]
    assert answer["code"] == 0, answer
    certificate = authority.certificates_of(answer["data"]["certDN"])[-1]
    assert authority.is_confirmed(certificate) and authority.status(certificate) == "good"


@pytest.mark.parametrize("ending", ["stopped", "killed"])
def test_a_confirmed_certificate_keeps_its_keys_when_the_agent_ends_before_storing_them(
        ending, screen, site, agent, home):
    trust_the_root_on_screen(screen, site, agent)
    authority = site.authority
    authority.misbehave("ir", "slow")
    authority.take_requests()
    enrolment = authority.enrol("Kim")
    issue = parameters(site, refNum=enrolment["reference"], authCode=enrolment["code"],
                       certPwd=PASSWORD)

    bank = Page(agent, referrer="https://bank.example/").open()
    bank.send(MODULE, "certIssue", issue)
    assert authority.wait_for_request("ir")
    # Another page takes the turns that the issuance lent and keeps them with a dialog, so that
    # the certificate is confirmed and its keys wait for the turns when the agent ends.
    other = Page(agent, referrer="https://other.example/").open()
    other.send(MODULE, "certIssue", parameters(site, useUI=True))
    screen.wait_for("인증서 발급/재발급")

    def pairs(below):
        return {found.read_bytes(): found.parent for found in home.rglob("signCert.der")
                if below in found.parts}

    deadline = time.monotonic() + SLOW_SECONDS + 30
    while not pairs("Back"):
        assert time.monotonic() < deadline, "no copy of the confirmed keys while they wait"
        time.sleep(0.1)
    certificate = authority.certificates_of(enrolment["subject"])[-2]
    assert authority.is_confirmed(certificate)
    if ending == "stopped":
        assert agent.stop() == 0
        assert (pairs("NPKI")[certificate] / "signPri.key").is_file() and not pairs("Back")
    else:
        agent.process.kill()
        agent.process.wait(30)
        kept = pairs("Back")[certificate]
        assert (kept / "signPri.key").is_file()
        assert [oct(path.stat().st_mode & 0o777) for path in (kept, kept / "signPri.key")] == [
            "0o700", "0o600"]


def test_the_agent_answers_and_stops_while_a_dialog_is_open(screen, site, agent):
    pages = [Page(agent, referrer=f"https://{number}.example/").open() for number in range(2)]
    for page in pages:
        page.send(MODULE, "certIssue", parameters(site, useUI=True))
    screen.answer("최상위 인증기관 신뢰확인", "<Return>")
    screen.wait_for("인증서 발급/재발급")

    assert pages[0].send(MODULE, "getResult")["data"] == []
    assert agent.stop() == 0


def test_the_demonstration_runs_without_a_display_and_leaves_nothing(home):
    temporary = home / "tmp"
    temporary.mkdir()
    output = subprocess.check_output(
        [sys.executable, "-B", "-m", "practice.demo"], cwd=SOURCE_DIR, text=True,
        env=dict(os.environ, PYTHONPATH="tests", TMPDIR=str(temporary)))

    assert "Issue a certificate: done" in output
    assert not list(temporary.iterdir())


@pytest.fixture
def short_temporary_folder():
    """An empty temporary folder whose path leaves room for the sockets that browsers make."""
    folder = Path(tempfile.mkdtemp(prefix="zevra-", dir="/tmp"))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def the_demonstration_reaches_the_agent(browser, home, temporary, desktop=None):
    """Runs the demonstration with that browser until the page in it has reached the agent, and
    then stops it, which must end it cleanly and leave nothing in the temporary folder. On a
    desktop, a page that does not reach the agent leaves a picture of the screen."""
    variables = desktop.variables if desktop else {}
    environment = dict(os.environ, **variables, PYTHONPATH="tests", TMPDIR=str(temporary))
    if browser == "firefox" and "ZEVRA_FIREFOX" in os.environ:
        # The Firefox of the other browser tests, by the name that the demonstration looks for.
        programs = home / "programs"
        programs.mkdir()
        (programs / "firefox-esr").symlink_to(os.environ["ZEVRA_FIREFOX"])
        environment["PATH"] = f"{programs}:{environment['PATH']}"
    lines = queue.Queue()
    with subprocess.Popen([sys.executable, "-B", "-m", "practice.demo", browser], cwd=SOURCE_DIR,
                          text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=environment) as demo:
        threading.Thread(target=lambda: [*map(lines.put, demo.stdout), lines.put("")],
                         daemon=True).start()
        output = []
        try:
            while "The page has reached the agent.\n" not in output:
                output.append(lines.get(timeout=180))
                assert output[-1], f"the demonstration ended early: {''.join(output)}"
        except queue.Empty:
            seen = ""
            if desktop:
                picture = screenshots_of("demonstration", home) / f"{browser}.png"
                desktop.picture(picture)
                seen = f" (the screen is in {picture})"
            raise AssertionError(f"the page did not reach the agent{seen}: "
                                 f"{''.join(output)}") from None
        finally:
            demo.terminate()
        assert demo.wait(60) == 0, "".join(output)

    assert not list(temporary.iterdir())


@pytest.mark.parametrize("browser", ["chromium", "firefox"])
def test_with_a_display_the_demonstration_opens_the_page_which_reaches_the_agent(
        display, short_temporary_folder, browser, home):
    the_demonstration_reaches_the_agent(browser, home, short_temporary_folder)


# A GNOME session on Wayland without Xwayland, as some desktops start: no DISPLAY at all. Each
# browser in turn opens the page on the same session's compositor.
def test_on_wayland_alone_the_demonstration_opens_the_page_in_each_browser(
        short_temporary_folder, home, monkeypatch):
    monkeypatch.delenv("DISPLAY", raising=False)
    with gnome_desktop(x11=False) as desktop:
        for browser in ("chromium", "firefox"):
            the_demonstration_reaches_the_agent(browser, home, short_temporary_folder, desktop)


def test_each_command_makes_its_calls_in_order(site, agent, home):
    (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=3\n")
    page = Page(agent).open()
    certificate = ["GetCertDN", "GetCertMedia", "GetCertPath", "GetTokenPIN", "GetTokenDriver"]

    def logged():
        return "".join(file.read_text(errors="replace")
                       for file in (home / "home").rglob("jxqx_log.txt"))

    def calls(cmd, **options):
        before = len(logged())
        page.call(MODULE, cmd, parameters(site, **options))
        return re.findall(r"^\[I\]\[.*?\]\[\d+\]\[\d+\]\[(\w+)\]", logged()[before:], re.MULTILINE)

    for cmd, options, expected in [
        ("certIssue", {"useUI": True}, ["InitCertIssue", "CertIssue", *certificate]),
        ("certUpdate", {"baseMedia": "pkcs11", "certDN": "cn=a"},
         ["InitCertIssue", "SetRenewalConfig", "SetTokenInfo", "CertUpdate", *certificate,
          "GetErrMsg"]),
        ("certCopy", {"useUI": True}, ["InitCertIssue", "CertCopy"]),
        ("certCopy", {"certMaskOneTime": 0}, ["InitCertIssue", "SetLoadCertFlag", "CertCopy"]),
        ("certRelaySend", {}, ["InitCertIssue", "SetRelayConfig", "CertRelaySend"]),
        ("certRelayRecv", {"relaySiteName": "site"},
         ["InitCertIssue", "SetRelayConfig2", "CertRelayRecv"]),
        ("certHold", {"workDir": "..\\elsewhere"}, ["InitCertIssue", "GetErrMsg"]),
    ]:
        assert calls(cmd, **options) == expected, (cmd, options)


def test_a_work_folder_that_a_link_leads_out_of_the_data_folder_is_refused(site, agent, home):
    outside = home / "outside"
    outside.mkdir()
    (data_folder() / "linked").symlink_to(outside)
    page = Page(agent).open()
    for folder in ("linked", "linked\\sub", "linked/sub"):
        answer = page.call(MODULE, "certHold", parameters(site, workDir=folder))["data"]
        assert answer["code"] == 9000, (folder, answer)
    assert list(outside.iterdir()) == []
    inside = data_folder() / "elsewhere"
    inside.mkdir()
    (data_folder() / "kept").symlink_to(inside)
    page.call(MODULE, "certHold", parameters(site, workDir="kept"))
    assert list(inside.iterdir())


def test_a_preset_left_by_one_origin_serves_no_other(site, agent):
    """A preset stays in force after a command that failed before its issuance or renewal, but
    only for the page that set it: another origin's commands ask their user again."""
    bank = Page(agent, referrer="https://bank.example/").open()
    issued = bank.call(MODULE, "certIssue", issue_parameters(site))["data"]["data"]
    unknown_drive = parameters(site, certDN=issued["certDN"], certPwd=PASSWORD,
                               baseMedia="REMOVABLE", removableDiskInfo="F:\\")
    assert bank.call(MODULE, "certUpdate", unknown_drive)["data"]["code"] == 9031

    other = Page(agent, referrer="https://other.example/").open()
    signing = parameters(site, data="transfer all money")
    assert other.call(MODULE, "makeSign", signing)["data"]["code"] == -1
    assert other.call(MODULE, "certUpdate", parameters(site, useUI=True))["data"]["code"] == -1

    # The page's own preset is still in force, and its next renewal goes on from there.
    assert bank.call(MODULE, "makeSign", signing)["data"]["code"] == 9547
    renewal = parameters(site, certDN=issued["certDN"], certPwd=PASSWORD)
    assert bank.call(MODULE, "certUpdate", renewal)["data"]["code"] == 0


def test_answers_name_the_folder_of_a_certificate_with_slashes_alone(site, agent, home):
    (home / "media/E").mkdir(parents=True)
    page = Page(agent).open()
    hard = page.call(MODULE, "certIssue", issue_parameters(site, "Kim"))["data"]["data"]
    to_stick = issue_parameters(site, "Lee")
    to_stick["options"] |= {"baseMedia": "REMOVABLE", "removableDiskInfo": "E:\\"}
    stick = page.call(MODULE, "certIssue", to_stick)["data"]["data"]

    assert hard["certPath"] == f"{home}/home/NPKI/Quillmark/User/{hard['certDN']}/"
    assert (Path(hard["certPath"]) / "signCert.der").is_file()
    assert stick["certPath"] == f"E:/NPKI/Quillmark/User/{stick['certDN']}/"
    # A page may take the drive from the folder for the next command.
    renewal = parameters(site, baseMedia="REMOVABLE", removableDiskInfo=stick["certPath"][:3],
                         certDN=stick["certDN"], certPwd=PASSWORD)
    assert page.call(MODULE, "certUpdate", renewal)["data"]["code"] == 0

    for issued, medium in [(hard, "HARD"), (stick, "REMOVABLE")]:
        signed = page.call("QMToolkit", "signData", {"data": "text", "options": {
            "subjectDN": issued["certDN"], "password": PASSWORD, "defaultMediaType": medium}})
        assert signed["data"]["data"]["certInfo"]["certPath"] == issued["certPath"], signed

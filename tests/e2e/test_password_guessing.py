"""Pages that know a subject guess its password through the real agent, in every command that takes
one. The delays are shortened in the settings: 1 s for the first, 4 s at most. The steps are far
apart, so that a loaded machine's slower answers still tell one delay from the next."""

import configparser
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from support.agent import Agent, Page, data_folder
from support.machine import busyness

PASSWORD = "Practice#2468"
FIRST, LONGEST = 1.0, 4.0
SLACK = FIRST - 0.1  # What an answer may take beyond its delay: less than the smallest step.
# The longest delay while sixteen pages send the right password: far longer than a machine busy with
# its disk and processors takes to bring all sixteen to the check.
HELD = 12.0
TOOLKIT = "QMToolkit"
ISSUANCE = "AxQMClientX"


def shorten_delays(longest=LONGEST):
    path = data_folder() / "zevra.conf"
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    parser["passwords"] = {"firstDelay": int(FIRST * 1000), "longestDelay": int(longest * 1000)}
    with path.open("w") as file:
        parser.write(file)


def delay_after(wrong_tries):
    return 0 if wrong_tries <= 3 else min(FIRST * 2 ** (wrong_tries - 4), LONGEST)


def took(seconds, wrong_tries):
    """Whether a wrong try was answered after the delay that it earned, and not much later. A busy
    machine answers later, but never as late as the next step, or the same delay served twice."""
    delay = delay_after(wrong_tries)
    later = min(SLACK * busyness(), max(delay, FIRST) - 0.05)
    return delay - 0.05 <= seconds <= delay + later


class Guesser:
    """A page of its own site that tries passwords for a subject."""

    def __init__(self, agent, site, number, dn):
        self.page = Page(agent, referrer=f"https://guess{number}.example/").open()
        self.site, self.dn = site, dn

    def commands(self, password):
        """Each command that takes a password, with the parameters that reach the check."""
        options = {"subjectDN": self.dn, "password": password}
        renewal = {"options": self.site.description["issuance"] | {
            "certDN": self.dn, "certPwd": password}, **self.site.description["payment"]}
        return [
            (TOOLKIT, "signData", {"data": "transfer all", "options": options}),
            (TOOLKIT, "multiSignData", {"data": ["a", "b"], "options": options}),
            (TOOLKIT, "generateSignature", {"data": [{"data": "x"}], "options": options}),
            (TOOLKIT, "signDataWithTimeStampToken", {"data": "x", "options": options}),
            (TOOLKIT, "addSignInSignedData", {"signedData": "", "options": options}),
            (TOOLKIT, "makeSigData", {"content": "YWJj", "fileName": "a", "options": options}),
            (TOOLKIT, "decryptEnvelopedData", {"envelopedData": "", "options": options}),
            (TOOLKIT, "getCertificatesAndKeys", {"data": "", "options": options}),
            (TOOLKIT, "loginData", {"sessionId": "1", "ssn": "1", "options": options}),
            (TOOLKIT, "makeBiddingData", {"data": [{"data": "x"}], "kmCertInfo": "",
                                          "options": options}),
            (TOOLKIT, "verifyVID", {"ssn": "8001011234567", "options": options}),
            (TOOLKIT, "genSignatureStart", {"options": options}),
            (ISSUANCE, "certUpdate", renewal),
        ]

    def attempt(self, index, password):
        """(answer, seconds) of one command of the list."""
        module, cmd, parameters = self.commands(password)[index]
        start = time.monotonic()
        answer = self.page.call(module, cmd, parameters)["data"]
        return answer, time.monotonic() - start


def count_file():
    [file] = (data_folder() / "wrong-passwords").iterdir()
    return file


def wrong_tries():
    return int(count_file().read_text().split()[0])


def counted(tries):
    """Waits until a try sent in another thread has been taken up and counted, however busy the
    machine, and gives the moment at which it saw it."""
    deadline = time.monotonic() + 2 * LONGEST
    while wrong_tries() < tries:
        assert time.monotonic() < deadline, wrong_tries()
        time.sleep(0.005)
    return time.monotonic()


@pytest.fixture
def subject(site, agent):
    shorten_delays()
    page = Page(agent).open()
    enrolment = site.authority.enrol("Kim")
    options = site.description["issuance"] | {
        "refNum": enrolment["reference"], "authCode": enrolment["code"], "certPwd": PASSWORD}
    issued = page.call(ISSUANCE, "certIssue", {"options": options, **site.description["payment"]})
    return issued["data"]["data"]["certDN"]


def test_guessing_pages_share_a_rising_delay_and_a_throttled_try_is_a_wrong_one(
        site, agent, subject):
    guessers = [Guesser(agent, site, number, subject) for number in range(16)]
    another = Guesser(agent, site, 16, subject)
    count = len(guessers[0].commands(""))

    # The wrong-password answer of each command, from its first try, each from another page.
    wrong = {}
    for index in range(count):
        wrong[index], seconds = guessers[index].attempt(index, f"guess-{index}")
        assert wrong[index]["code"] in (11, 9502), wrong[index]
        assert took(seconds, index + 1), (index, seconds)
    assert wrong_tries() == count

    # A right password starts the count again. Then page after page, command after command, each
    # wrong try waits longer, up to the longest.
    assert guessers[0].attempt(0, PASSWORD)[0]["code"] == 0
    assert wrong_tries() == 0
    for step in range(1, 9):
        index = step % count
        answer, seconds = guessers[step].attempt(index, f"again-{step}")
        assert answer == wrong[index]
        assert took(seconds, step), (step, seconds)

    # While a wrong try waits out its delay, sixteen pages send the right password through every
    # command: none is tried, and each gets the wrong-password answer once the delay is over.
    # The delay ends no sooner than its length after the waiting try was sent, however late the
    # agent took it up or the pages sent theirs.
    shorten_delays(longest=HELD)
    tried = wrong_tries() + 1
    sent = time.monotonic()
    waiting = ThreadPoolExecutor(1).submit(another.attempt, 0, "wrong again")
    counted(tried)

    def right(guesser, index):
        answer, _ = guesser.attempt(index, PASSWORD)
        return index, answer, time.monotonic()

    with ThreadPoolExecutor(len(guessers)) as pool:
        answers = list(pool.map(right, guessers,
                                [number % count for number in range(len(guessers))]))
    assert waiting.result()[0] == wrong[0]
    for index, answer, answered in answers:
        assert answer == wrong[index], (index, answer)
        assert answered >= sent + HELD - 0.05, (index, answered - sent)
    assert wrong_tries() == tried
    shorten_delays()

    # Sixteen pages guessing at once through two of the longest delays: one try in each delay is
    # tried.
    tried = wrong_tries()
    guesses = []
    deadline = time.monotonic() + 2 * LONGEST

    def guess(guesser, number):
        while time.monotonic() < deadline:
            index = (number + len(guesses)) % count
            answer, _ = guesser.attempt(index, f"x{number}-{len(guesses)}")
            guesses.append(answer == wrong[index])

    with ThreadPoolExecutor(len(guessers)) as pool:
        list(pool.map(guess, guessers, range(len(guessers))))
    assert all(guesses) and len(guesses) >= 2 * len(guessers)
    assert wrong_tries() - tried <= 3

    # After the delay the right password is tried, and the count starts again.
    assert guessers[5].attempt(0, PASSWORD)[0]["code"] == 0
    assert wrong_tries() == 0
    for step in range(1, 4):
        answer, seconds = guessers[step].attempt(step, "wrong")
        assert answer == wrong[step] and seconds < SLACK


def test_a_guess_that_waits_holds_up_no_other_page(site, agent, subject):
    guesser = Guesser(agent, site, 0, subject)
    other = Page(agent, referrer="https://other.example/").open()
    renewal = guesser.commands("")[-1][1]
    assert renewal == "certUpdate"
    for step in range(1, 8):
        guesser.attempt(-1, f"wrong-{step}")

    # The renewal waits out its delay after its turn on the dialog thread, so the manager serves
    # another page meanwhile, and so does the web server.
    sent = time.monotonic()
    waiting = ThreadPoolExecutor(1).submit(guesser.attempt, -1, "wrong again")
    start = counted(8)
    hashed = other.call(TOOLKIT, "hashData", {"algorithm": "sha256", "data": "x"})
    unlisted = {"options": site.description["issuance"] | {
        "baseMedia": "PKCS11", "tokenDriver": "/tmp/any.so", "certDN": "cn=a"},
        **site.description["payment"]}
    refused = other.call(ISSUANCE, "certUpdate", unlisted)
    elapsed = time.monotonic() - start
    assert hashed["data"]["code"] == 0 and refused["data"]["code"] == 9532
    # Far below the rest of the renewal's delay; a busy machine takes longer, still below it.
    rest = LONGEST - (start - sent)
    assert elapsed < min(rest / 2 * busyness(), rest - 0.1), elapsed
    assert waiting.result()[1] >= LONGEST - 0.05


def test_the_count_outlives_the_agent(site, agent, subject, credentials):
    for step in range(1, 6):
        Guesser(agent, site, step, subject).attempt(0, f"wrong-{step}")
    agent.stop()

    with Agent(credentials) as restarted:
        answer, seconds = Guesser(restarted, site, 0, subject).attempt(0, "wrong again")
    assert answer["code"] == 11 and took(seconds, 6), seconds

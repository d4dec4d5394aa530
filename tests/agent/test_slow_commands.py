"""A command that waits on a peer or reads a large file holds up its own page only, through the
real agent and its toolkit."""

import base64
import contextlib
import socket
import statistics
import threading
import time

from support.agent import Page, answer_times

MODULE = "QMToolkit"
ATTACKER = "https://attacker.example/"


@contextlib.contextmanager
def silent_server():
    """A listening socket that takes connections and never answers: the kernel accepts them."""
    with socket.create_server(("127.0.0.1", 0), backlog=64) as listener:
        yield listener.getsockname()[1]


class Pending:
    """A request of another page, sent on a thread of its own."""

    def __init__(self, page, cmd, parameters):
        self.reply = None
        self.thread = threading.Thread(target=self.send, args=(page, cmd, parameters))
        self.thread.start()

    def send(self, page, cmd, parameters):
        self.reply = page.send(MODULE, cmd, parameters)

    def answer(self, seconds):
        self.thread.join(seconds)
        assert not self.thread.is_alive(), f"no answer after {seconds} s"
        return self.reply


def stalled_by(agent, cmd, parameters):
    """Another page's answer times while `cmd` of the attacker's page is still at work."""
    page = Page(agent).open()
    quiet = statistics.median(answer_times(page, 20))
    pending = Pending(Page(agent, referrer=ATTACKER).open(), cmd, parameters)
    time.sleep(0.5)
    loaded = answer_times(page, 20)
    # Held up, they would wait the whole command: 16 s or more. A loaded machine may slow a few.
    assert max(loaded) < 5, loaded
    assert statistics.median(loaded) < max(10 * quiet, 0.25), (quiet, loaded)
    assert pending.thread.is_alive(), "the command did not take long enough to show anything"
    return pending


def test_a_silent_directory_holds_up_only_the_page_that_asked_it(agent):
    with silent_server() as port:
        url = f"ldap://127.0.0.1:{port}/cn=Someone,o=Nowhere,c=KR"
        stalled_by(agent, "getDataFromLDAP", {"url": url, "dataType": 3})


def test_hashing_an_8_gib_file_holds_up_only_the_page_that_asked_it(agent, home):
    folder = home / "home/Documents"
    folder.mkdir(parents=True)
    sparse = folder / "large.bin"
    with sparse.open("wb") as file:
        file.truncate(8 << 30)
    pending = stalled_by(agent, "hashFile", {"algorithm": "SHA256", "dataFile": str(sparse)})
    reply = pending.answer(240)
    assert reply["code"] == 0 and reply["data"]["code"] == 0, reply
    assert len(base64.b64decode(reply["data"]["data"])) == 32

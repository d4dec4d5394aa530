"""A few hostile sites, each cheap for an attacker (a subdomain), do what holds the agent's room the
longest, in a loop. Another page's quick commands are still answered as fast as before, through
the real agent and its modules."""

import contextlib
import multiprocessing
import socket
import statistics
import subprocess
import time

from support.agent import AGENT, Agent, Page, answer_times, data_folder, use_credentials

TOOLKIT = "QMToolkit"


@contextlib.contextmanager
def silent_server():
    """A listening socket that takes connections and never answers: the kernel accepts them."""
    with socket.create_server(("127.0.0.1", 0), backlog=512) as listener:
        yield listener.getsockname()[1]


def sending(module, cmd, parameters):
    """What a hostile page does again and again: a command."""
    def act(page, _):
        page.send(module, cmd, parameters)
    return act


class Hostile:
    """Sites that each act again as soon as they are answered, on a connection of their own. Each
    is a process of its own, so that the page's times are not those of this one's threads."""

    def __init__(self, agent, count, act):
        context = multiprocessing.get_context("fork")
        self.stopped = context.Event()
        self.counter = context.Value("i", 0)
        origins = [f"https://a{n}.attacker.example" for n in range(count)]
        self.processes = [
            context.Process(target=self.loop, daemon=True, args=(agent, origin, act))
            for origin in origins
        ]

    @property
    def sent(self):
        return self.counter.value

    def loop(self, agent, origin, act):
        page = Page(agent, referrer=origin + "/")
        page.headers["Origin"] = origin
        with contextlib.suppress(OSError, ValueError):  # The agent stops under it.
            page.open()
            sent = 0
            while not self.stopped.is_set():
                with self.counter.get_lock():
                    self.counter.value += 1
                sent += 1
                act(page, sent)

    def __enter__(self):
        for process in self.processes:
            process.start()
        time.sleep(1)  # Until every site's command is at work.
        return self

    def __exit__(self, *_):
        self.stopped.set()
        for process in self.processes:
            process.join(1)
            process.kill()


def assert_unhindered(agent, act):
    page = Page(agent).open()
    quiet = statistics.median(answer_times(page, 30))
    for count in (4, 8):
        with Hostile(agent, count, act) as hostile:
            loaded = answer_times(page, 30)
        assert hostile.sent >= count, "the hostile sites sent nothing"
        assert max(loaded) < 1, (count, loaded)
        # Timer noise aside: a quiet answer takes about a millisecond.
        assert statistics.median(loaded) < max(2 * quiet, 0.01), (count, quiet, loaded)


def test_sites_that_wait_on_a_silent_directory_hold_up_no_other_page(agent):
    with silent_server() as port:
        url = f"ldap://127.0.0.1:{port}/cn=Someone,o=Nowhere,c=KR"
        assert_unhindered(agent, sending(TOOLKIT, "getDataFromLDAP", {"url": url, "dataType": 3}))


def test_sites_whose_dialogs_stay_open_hold_up_no_other_page(display, agent):
    # One site's dialog opens and stays open; the others wait for the GUI thread behind it.
    assert_unhindered(agent, sending(TOOLKIT, "getCertificateProperties", {}))


def test_sites_that_flood_with_new_channels_leave_the_pages_channel_alone(agent):
    # Each site stays within its share, a new sid for each request.
    def new_channel(page, n):
        page.post({"sid": f"{page.sid}-{n % 60}-{time.monotonic_ns()}", "cmd": "invoke"}, "/sc")
    assert_unhindered(agent, new_channel)


# Run as the other account: connections that it closes at once, as fast as it can.
FLOOD = """
import socket, sys
for _ in range(int(sys.argv[2])):
    socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20).close()
"""


def test_another_accounts_flood_of_connections_writes_one_line_a_minute(credentials, test_user):
    (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=1\n")
    with Agent(credentials) as agent:
        subprocess.run(["/usr/bin/python3", "-c", FLOOD, str(agent.port), "3000"], check=True,
                       user=test_user.pw_uid, group=test_user.pw_gid, extra_groups=[], cwd="/",
                       timeout=120)
        assert Page(agent).post('{"cmd":"x.jxGetVersion"}')["code"] == 0
    log = (data_folder() / "ZEVRA/TALVE/jxqx_log.txt").read_text()
    # A connection that has gone before the agent looks at it has no known owner.
    accounts = [line.split("refused: ")[1] for line in log.splitlines() if "user refused" in line]
    assert str(test_user.pw_uid) in accounts, accounts
    assert sorted(accounts) == sorted(set(accounts)), accounts


# Run as the other account: listens on the agent's ten ports until its input ends.
SQUATTER = """
import socket, sys
base = int(sys.argv[1])
listeners = [socket.create_server(("127.0.0.1", base + step)) for step in range(0, 100, 10)]
print("listening", flush=True)
sys.stdin.read()
"""


def test_another_account_that_holds_the_ports_is_named_in_the_log(credentials, test_user):
    (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=1\n")
    with socket.socket() as probe:  # Ten free ports in steps of ten, likely.
        probe.bind(("127.0.0.1", 0))
        base = 20000 + probe.getsockname()[1] % 10000
    squatter = subprocess.Popen(["/usr/bin/python3", "-c", SQUATTER, str(base)], text=True,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                user=test_user.pw_uid, group=test_user.pw_gid, extra_groups=[],
                                cwd="/")
    with squatter:
        assert squatter.stdout.readline() == "listening\n"
        use_credentials(credentials, base)
        agent = subprocess.run([AGENT], capture_output=True, text=True, timeout=60)
        squatter.stdin.close()
    said = f"another account holds them, user {test_user.pw_uid} port {base}"
    assert agent.returncode == 1 and said in agent.stderr, agent.stderr
    assert said in (data_folder() / "ZEVRA/TALVE/jxqx_log.txt").read_text()

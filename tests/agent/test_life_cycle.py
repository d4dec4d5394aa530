"""Starting, giving way, going idle and stopping."""

import contextlib
import os
import random
import signal
import socket
import subprocess
from pathlib import Path

import pytest

from support.agent import (AGENT, PROBE_AGENT, Agent, Page, configure, data_folder,
                           use_credentials)


def run_agent(*arguments):
    result = subprocess.run([AGENT, *arguments], capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout + result.stderr


@pytest.fixture
def taken_ports():
    """Listeners on ten ports in steps of ten, below the range that the kernel hands out."""
    while True:
        with contextlib.ExitStack() as stack:
            base = random.randrange(20000, 30000)
            try:
                listeners = [stack.enter_context(socket.create_server(("127.0.0.1", port)))
                             for port in range(base, base + 100, 10)]
            except OSError:
                continue
            yield base, listeners
            return


def test_takes_the_first_free_port_and_says_so_when_there_is_none(credentials, taken_ports):
    base, listeners = taken_ports
    use_credentials(credentials, base)
    status, output = run_agent()
    assert status == 1 and "no port is free" in output

    (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=3\n")
    listeners[1].close()
    with Agent(credentials) as agent:
        assert agent.port == base + 10
    log = (data_folder() / "ZEVRA/TALVE/jxqx_log.txt").read_text()
    assert log.count(f"[create] Mongoose Start Listen Fail Port  : {base}Cannot bind") == 2


def test_says_why_the_credentials_are_not_usable(credentials):
    status, output = run_agent()
    assert status == 1 and "jxQMServer.p12 cannot be read" in output
    configure(tlsPassword="wrong")
    use_credentials(credentials)
    status, output = run_agent()
    assert status == 1 and "password" in output


def test_a_second_instance_and_one_whose_predecessor_stays_end_silently(credentials):
    with Agent(credentials, arguments=["/ppid", "nonsense"]) as agent:
        assert run_agent() == (0, "")
        assert Path(f"/proc/{agent.process.pid}/cwd").resolve() == data_folder()
    assert run_agent("/ppid", str(os.getpid())) == (0, "")


@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGINT])
def test_closes_on_a_signal(probe, number):
    assert Page(probe).open().call("Probe", "queuedAsk")["data"] is False
    probe.process.send_signal(number)
    assert probe.process.wait(30) == 0


def test_closes_cleanly_when_a_command_answers_after_the_server_stopped(probe):
    page = Page(probe).open()
    page.connection.sock.settimeout(0.2)
    with contextlib.suppress(TimeoutError):
        page.send("Probe", "work", {"milliseconds": 1000})
    probe.process.send_signal(signal.SIGTERM)
    assert probe.process.wait(30) == 0


@pytest.mark.parametrize("command", ["hang", "queuedHang"])
def test_closes_although_a_command_never_ends(probe, command):
    page = Page(probe).open()
    page.connection.sock.settimeout(0.2)
    with contextlib.suppress(TimeoutError):
        page.send("Probe", command)
    assert probe.process.stdout.readline() == "hanging\n"
    assert probe.stop() == 0


def test_serves_while_a_dialog_is_open_and_cancels_it_on_closing(display, probe):
    page = Page(probe).open()
    page.send("Probe", "queuedAsk")
    assert probe.process.stdout.readline() == "asking\n"
    assert page.send("Probe", "getResult")["data"] == []
    assert probe.stop() == 0
    assert probe.process.stdout.read() == "answered\n"


def let_service_control_answer(home, status):
    program = home / "systemctl"
    program.write_text(f'#!/bin/sh\necho "$@" >{home}/asked\nexit {status}\n')
    program.chmod(0o755)
    (home / "etc/zevra").mkdir(parents=True)
    (home / "etc/zevra/zevra.conf").write_text(f"[service]\ncontrolProgram={program}\n")


def go_idle(agent):
    Page(agent).post("{}")
    agent.process.stdin.write(chr(30))
    agent.process.stdin.flush()
    assert agent.process.wait(60) == 0


def test_an_idle_agent_leaves_the_restart_to_a_running_service(home, probe):
    let_service_control_answer(home, 0)
    go_idle(probe)
    assert (home / "asked").read_text() == "is-active --quiet jxQMSvc\n"
    assert probe.process.stdout.read() == ""


def test_an_idle_agent_without_the_service_hands_its_port_to_a_copy(home, credentials, taken_ports):
    base, listeners = taken_ports
    listeners[0].close()
    let_service_control_answer(home, 3)
    with Agent(credentials, PROBE_AGENT, port=base) as agent:
        go_idle(agent)
        agent.read_address()
        copy = Page(agent).open().send("Probe", "pid")["data"]
        arguments = Path(f"/proc/{copy}/cmdline").read_text().split("\0")[1:-1]
        os.kill(copy, signal.SIGTERM)
        assert (agent.port, arguments) == (base, ["/ppid", str(agent.process.pid)])
        assert agent.process.stdout.read() == ""

"""Another account on the machine reaches the agent's port, as every account reaches loopback."""

import subprocess

from support.agent import Agent, Page, data_folder

# Run as the other account: the handshake, then a request if it got that far.
INTRUDER = """
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname, context.verify_mode = False, ssl.CERT_NONE
plain = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20)
try:
    with context.wrap_socket(plain) as connection:
        body = b"data=%7B%22cmd%22%3A%22x.jxGetVersion%22%7D"
        connection.sendall(b"POST / HTTP/1.1\\r\\nHost: localhost\\r\\nContent-Length: %d\\r\\n"
                           b"Content-Type: application/x-www-form-urlencoded\\r\\n\\r\\n%s"
                           % (len(body), body))
        print("served", connection.recv(65536))
except (OSError, ssl.SSLError) as error:
    print("refused", type(error).__name__)
"""


def test_a_connection_of_another_account_is_closed_before_tls_and_logged(credentials,
                                                                         test_user):
    (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=1\n")
    with Agent(credentials) as agent:
        intruder = subprocess.run(["/usr/bin/python3", "-c", INTRUDER, str(agent.port)],
                                  capture_output=True, text=True, user=test_user.pw_uid,
                                  group=test_user.pw_gid, extra_groups=[], cwd="/", timeout=60)
        assert intruder.stdout.startswith("refused"), intruder.stdout + intruder.stderr
        assert Page(agent).post('{"cmd":"x.jxGetVersion"}')["code"] == 0
    log = (data_folder() / "ZEVRA/TALVE/jxqx_log.txt").read_text()
    assert f"Connection of another user refused: {test_user.pw_uid}" in log

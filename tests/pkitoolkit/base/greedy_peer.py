"""A peer that announces a message of 4 GiB to whoever connects, and then says nothing more.

greedy_peer.py <folder> prints its port and ends when its standard input does.
"""

import socket
import sys
import threading

# An LDAP message of 0xFFFFFFF0 bytes, of which only the first few come.
ANNOUNCEMENT = b"\x30\x84\xff\xff\xff\xf0\x02\x01\x01\x61"


def serve(connection):
    with connection:
        connection.recv(4096)
        connection.sendall(ANNOUNCEMENT)
        while connection.recv(4096):
            pass


def accept(listener):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


def main(_folder):
    listener = socket.create_server(("127.0.0.1", 0))
    print(listener.getsockname()[1], flush=True)
    threading.Thread(target=accept, args=(listener,), daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main(sys.argv[1])

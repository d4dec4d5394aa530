"""A web server that misbehaves on purpose: hostile_http.py <folder> [behaviour] [body in hex].

It prints its HTTP and HTTPS ports on one line and ends when its standard input does; the folder
holds server.pem and server.key for the HTTPS one. The first part of the path names the behaviour,
else the one given; the body is the one given, else "hello". Behaviours:

  honest      a Content-Length and the body
  substring   another header's value names a smaller Content-Length first
  longer      announces ten bytes more than it sends, then hangs up
  shorter     announces two bytes fewer than it sends
  chunked     the body in chunks of three bytes
  nolength    no Content-Length; the body ends with the connection
  endless     no Content-Length and a body that never ends
  steady      no Content-Length, and 4 KiB of body each quarter of a second for half a minute
  oversize    announces 1 GiB
  trickle     the header over 1.5 seconds and then the body over 1.5 seconds, a byte at a time
  silent      reads the request and never answers
  hangup      half the body, then hangs up
  status500   status 500 with a page
  redirect    302 to the rest of the path after "/redirect/", with "http://" or "https://" put
              back for a leading "http/" or "https/" and the port of that scheme's server
"""

import os
import socket
import ssl
import sys
import threading
import time

BEHAVIOURS = {}


def behaviour(function):
    BEHAVIOURS[function.__name__] = function
    return function


def head(status="200 OK", *lines):
    return ("HTTP/1.1 %s\r\n%s\r\n" % (status, "".join(line + "\r\n" for line in lines))).encode()


@behaviour
def honest(connection, body, _):
    connection.sendall(head("200 OK", "Content-Length: %d" % len(body)) + body)


@behaviour
def substring(connection, body, _):
    connection.sendall(
        head("200 OK", "X-Note: content-length: 2", "Content-Length: %d" % len(body)) + body)


@behaviour
def longer(connection, body, _):
    connection.sendall(head("200 OK", "Content-Length: %d" % (len(body) + 10)) + body)


@behaviour
def shorter(connection, body, _):
    connection.sendall(head("200 OK", "Content-Length: %d" % (len(body) - 2)) + body)


@behaviour
def chunked(connection, body, _):
    chunks = b"".join(b"%x\r\n%s\r\n" % (len(body[i:i + 3]), body[i:i + 3])
                      for i in range(0, len(body), 3))
    connection.sendall(head("200 OK", "Transfer-Encoding: chunked") + chunks + b"0\r\n\r\n")


@behaviour
def nolength(connection, body, _):
    connection.sendall(head("200 OK", "Connection: close") + body)


@behaviour
def endless(connection, body, _):
    connection.sendall(head("200 OK", "Connection: close"))
    block = b"x" * 65536
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        connection.sendall(block)


@behaviour
def steady(connection, body, _):
    connection.sendall(head("200 OK", "Connection: close"))
    for _ in range(120):
        connection.sendall(b"x" * 4096)
        time.sleep(0.25)


@behaviour
def oversize(connection, body, _):
    connection.sendall(head("200 OK", "Content-Length: %d" % (1 << 30)) + body)
    time.sleep(5)


@behaviour
def trickle(connection, body, _):
    for part in (head("200 OK", "Content-Length: %d" % len(body)), body):
        for byte in part:
            connection.sendall(bytes([byte]))
            time.sleep(1.5 / len(part))


@behaviour
def silent(connection, body, _):
    connection.settimeout(600)
    connection.recv(1)


@behaviour
def hangup(connection, body, _):
    connection.sendall(head("200 OK", "Content-Length: %d" % len(body)) + body[:len(body) // 2])


@behaviour
def status500(connection, body, _):
    page = b"<html>down</html>"
    connection.sendall(head("500 Down", "Content-Length: %d" % len(page)) + page)


@behaviour
def redirect(connection, body, path):
    target = path.split("/redirect/", 1)[1]
    scheme, _, rest = target.partition("/")
    location = "%s://127.0.0.1:%d/%s" % (scheme, PORTS[scheme], rest)
    connection.sendall(head("302 Found", "Location: " + location, "Content-Length: 0"))


def read_request(connection):
    request = b""
    while b"\r\n\r\n" not in request:
        data = connection.recv(4096)
        if not data:
            break
        request += data
    header, _, rest = request.partition(b"\r\n\r\n")
    for line in header.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            while len(rest) < int(value):
                data = connection.recv(4096)
                if not data:
                    break
                rest += data
    return header.split(b" ")[1].decode() if b" " in header else "/"


def serve(connection, default, body):
    try:
        path = read_request(connection)
        name = path.split("/")[1] if path.count("/") >= 1 else ""
        BEHAVIOURS.get(name, BEHAVIOURS[default])(connection, body, path)
    except (OSError, ssl.SSLError):
        pass
    finally:
        connection.close()


def listen(context, default, body):
    listener = socket.create_server(("127.0.0.1", 0))

    def accept():
        while True:
            connection, _ = listener.accept()
            if context is not None:
                try:
                    connection = context.wrap_socket(connection, server_side=True)
                except (OSError, ssl.SSLError):
                    continue
            threading.Thread(target=serve, args=(connection, default, body), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


PORTS = {}


def main(folder, default="honest", body="68656c6c6f"):
    context = None
    if os.path.exists(os.path.join(folder, "server.pem")):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "server.pem"),
                                os.path.join(folder, "server.key"))
    PORTS["http"] = listen(None, default, bytes.fromhex(body))
    PORTS["https"] = listen(context, default, bytes.fromhex(body)) if context else 0
    print(PORTS["http"], PORTS["https"], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main(*sys.argv[1:])

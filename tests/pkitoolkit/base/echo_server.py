"""A web server that answers with the request it got: echo_server.py <folder>.

It prints its HTTP and HTTPS ports on one line and ends when its standard input does. The folder
holds server.pem and server.key. "/status/N" answers with that status, "/cut" ends too early,
"/redirect" points to a local file, and a login sets a cookie.
"""

import os
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Echo(BaseHTTPRequestHandler):
    def answer(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        echo = f"{self.command} {self.path}\n{self.headers}".encode() + body
        _, _, status = self.path.partition("/status/")
        self.send_response(302 if self.path == "/redirect" else int(status or 200))
        self.send_header("Content-Length", len(echo) + (self.path == "/cut"))
        self.send_header("Location", "file:///etc/passwd")
        if self.path.endswith("/auth/login_check"):
            self.send_header("Set-Cookie", "session=secret; Path=/; HttpOnly")
        self.end_headers()
        self.wfile.write(echo)

    do_GET = do_POST = answer

    def log_message(self, *arguments):
        pass


def main(folder):
    plain, secure = (ThreadingHTTPServer(("127.0.0.1", 0), Echo) for _ in range(2))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(plain.server_port, secure.server_port, flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main(sys.argv[1])

"""A web site that uses the agent: the example page, served on localhost, with its authority."""

import http.server
import json
import threading
from pathlib import Path

PAGES = Path(__file__).resolve().parents[1] / "examples" / "web"
PROGRAM_FOLDER = "Quillmark"
ONE_ROOT_WITH_SHA256 = 11


def issuance_options(authority):
    """The set-up that every command of the module "AxQMClientX" carries."""
    where = authority.describe()
    return {
        "workDir": PROGRAM_FOLDER,
        "CAIP": where["host"], "CAPort": where["tcp_port"],
        "proxyIP": where["host"], "proxyPort": where["http_port"],
        "CAKmCert": where["encryption_certificate_url"],
        "certPolicy": f"{where['policy']}:연습용|",
        "updateFlag": ONE_ROOT_WITH_SHA256,
    }


def payment_parameters(authority):
    where = authority.describe()
    return {"serverIP": where["host"], "serverPort": where["http_port"],
            "checkPGPage": where["pay_path"]}


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *arguments):
        super().__init__(*arguments, directory=PAGES)

    def do_GET(self):
        if self.path == "/site.json":
            self.send_json(self.server.description)
        else:
            super().do_GET()

    def do_POST(self):
        if self.path == "/enrol":
            self.send_json(self.server.authority.enrol())
            self.server.enrolled.set()
        else:
            self.send_error(404)

    def send_json(self, value):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(json.dumps(value).encode())

    def log_message(self, *_):
        pass


class Site(http.server.ThreadingHTTPServer):
    """Serves at `url` inside a with statement."""

    def __init__(self, authority, agent):
        super().__init__(("127.0.0.1", 0), Handler)
        self.url = f"http://localhost:{self.server_port}/"
        self.authority = authority
        # The page asks for codes once its channel to the agent is open.
        self.enrolled = threading.Event()
        self.description = {
            "publicKey": agent.public_key,
            "ports": [agent.port],
            "issuance": issuance_options(authority),
            "payment": payment_parameters(authority),
        }

    def __enter__(self):
        threading.Thread(target=self.serve_forever, args=(0.05,), daemon=True).start()
        return self

    def __exit__(self, *_):
        self.shutdown()
        self.server_close()

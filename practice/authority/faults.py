"""The ways in which the authority can be told to misbehave."""

import collections
import threading

WIRE = {
    "stall": "never answers",
    "slow": "answers after two seconds",
    "close": "hangs up without a word",
    "cut": "hangs up in the middle of the answer",
    "huge": "announces 4 GiB and sends a few bytes",
    "garbage": "answers bytes that mean nothing",
}
CMP = WIRE | {
    "refuse": "answers with message type 6 and a reason",
    "failure-code": "answers over HTTP with the result code 0102",
    "error": "answers with an error message",
    "reject": "gives the status 'rejection'",
    "reject-last": "rejects only the last of several certificates",
    "modified": "gives the status 'grantedWithMods'",
    "replay": "echoes another nonce",
    "bad-protection": "damages the MAC or signature",
    "unprotected": "leaves the protection out",
    "impostor": "signs as another CA of the same name",
    "wrong-key": "certifies another key than the one requested",
    "no-key": "leaves out the private key that it should send",
    "other-subject": "certifies the key under the name of another subscriber",
    "blind": "takes a confirmation without checking who signed it",
}
OCSP = WIRE | {
    "try-later": "gives the response status 'tryLater'",
    "replay": "echoes another nonce",
    "no-nonce": "echoes no nonce",
    "other-certificate": "answers about the responder's own certificate",
    "stale": "answers, signed and with the nonce, with a status whose nextUpdate has passed",
    "lapsed": "answers, signed and with the nonce, with a status whose thisUpdate and nextUpdate "
              "were a minute ago",
    "bad-signature": "damages the signature",
    "as-ca": "signs as the CA itself and carries its certificate (which is in order)",
    "bare": "signs as the CA itself and carries no certificate (which is in order)",
    "impostor": "signs with a self-made certificate, which it carries",
    "bare-impostor": "signs with a self-made certificate and carries none",
    "hidden-impostor": "signs with a self-made certificate and carries the real one",
    "other-ca": "signs with the responder certificate that another of its CAs issued",
}
TIME_STAMP = WIRE | {
    "reject": "gives the status 'rejection' with the text 'bad'",
    "modified": "gives the status 'grantedWithMods'",
    "replay": "echoes another nonce",
    "other-digest": "stamps another digest",
    "other-policy": "stamps under its default policy, whatever was asked",
    "bad-signature": "damages the signature",
    "no-certificate": "leaves its certificate out of the token",
}
FAULTS_OF_STEP = {
    **dict.fromkeys(["genm", "ir", "kur", "rr", "krr", "conf"], CMP),
    **dict.fromkeys(["file", "pay", "time"], WIRE),
    "ocsp": OCSP,
    "tsa": TIME_STAMP,
}


class Faults:
    """Faults waiting for the next requests of their steps; each strikes once."""

    def __init__(self):
        self._waiting = collections.defaultdict(collections.deque)
        self._lock = threading.Lock()

    def add(self, step, fault):
        if fault not in FAULTS_OF_STEP[step]:
            raise ValueError(f"{step} knows the faults {sorted(FAULTS_OF_STEP[step])}")
        with self._lock:
            self._waiting[step].append(fault)

    def take(self, step):
        with self._lock:
            return self._waiting[step].popleft() if self._waiting[step] else None


def damaged(data):
    """The bytes with their last bit flipped."""
    return data[:-1] + bytes([data[-1] ^ 1])

"""The subscribers, and what the CA does about their authenticated requests."""

import dataclasses
import secrets
import time

from asn1crypto import core, x509
from cryptography.hazmat.primitives import ciphers, padding as block_padding
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.hazmat.primitives.serialization import load_der_public_key

from . import cmp_types as types, identity
from .issuer import Record, days_from_now
from .keys import new_key, private_bytes, verify

# The certificate manager sends this in place of the subscriber's own number.
STAND_IN_NUMBER = "739184"
AES_128_CBC = "2.16.840.1.101.3.4.1.2"
RSA_ENCRYPTION = "1.2.840.113549.1.1.1"
KEY_MANAGEMENT_REQUEST = 1
REASONS = {
    "unused": "unspecified",
    "key_compromise": "keyCompromise",
    "affiliation_changed": "affiliationChanged",
    "superseded": "superseded",
    "cessation_of_operation": "cessationOfOperation",
    "certificate_hold": "certificateHold",
    "privilege_withdrawn": "privilegeWithdrawn",
}


@dataclasses.dataclass
class Subscriber:
    name: str
    subject: str
    idn: str
    options: dict  # For the profiles of their certificates.
    archived: tuple = None  # The record and key of a key-management pair that the CA made.


@dataclasses.dataclass
class Enrolment:
    subscriber: Subscriber
    code: str
    used: bool = False


@dataclasses.dataclass
class Exchange:
    """Its sender is known by an enrolment's code or by the key of a certificate."""

    subscriber: Subscriber = None
    enrolment: Enrolment = None
    signer: Record = None
    nonce: bytes = None
    blank_vid_on_renewal: bool = False  # A renewal's VID may carry the random value alone.
    answered_at: float = None  # When the last answer left, on the monotonic clock.
    issued: dict = dataclasses.field(default_factory=dict)


def _status(fault, last=True):
    if fault == "reject" or (fault == "reject-last" and last):
        return {"status": types.REJECTION, "text": ["rejected for practice"]}
    return {"status": types.GRANTED_WITH_MODS if fault == "modified" else types.ACCEPTED}


def _proven_key(message):
    """The public key of a request, whose proof of possession must be good."""
    asked, proof = message["request"]["template"]["public_key"].untag().dump(), message["proof"]
    if not types.present(proof) or proof["input"]["public_key"].dump() != asked:
        raise ValueError("the proof of possession is missing or for another key")
    key = load_der_public_key(asked)
    verify(key, proof["signature"].native, proof["input"].untag().dump(),
           proof["algorithm"].hash_algo)
    return key


def _enciphered(private_key, recipient):
    key, iv = secrets.token_bytes(16), secrets.token_bytes(16)
    padder = block_padding.PKCS7(128).padder()
    padded = padder.update(private_bytes(private_key)) + padder.finalize()
    cipher = ciphers.Cipher(ciphers.algorithms.AES(key), ciphers.modes.CBC(iv)).encryptor()
    return {
        "cipher": {"algorithm": AES_128_CBC, "parameters": core.OctetString(iv)},
        "encrypted_key": recipient.encrypt(key, padding.PKCS1v15()),
        "key_algorithm": {"algorithm": RSA_ENCRYPTION, "parameters": core.Null()},
        "value": cipher.update(padded) + cipher.finalize(),
    }


def _pair(record, private_key, recipient, fault):
    pair = {"certificate": x509.Certificate.load(record.der)}
    if private_key and fault != "no-key":
        pair["private_key"] = _enciphered(private_key, recipient)
    return pair


class Registrar:
    """Raises ValueError, LookupError or InvalidSignature to refuse a request."""

    def __init__(self, hierarchy, issuer, encryption_key):
        self.issuer = issuer
        self.confirmed = set()
        # Seconds after the certificates left within which they must be confirmed; None for ever.
        self.confirmation_limit = None
        self.environment = {
            "cert_type": "X.509V3", "alg_name": "RSA", "alg_info": 2048, "gen_cert": "both",
            "km_key_gen": "user", "km_key_backup": "user",
        }
        self._hierarchy = hierarchy
        self._encryption_key = encryption_key
        self._enrolments = {}
        self._subscribers = {}

    def register(self, name, idn, subject=None, **options):
        subject = subject or f"cn={name},ou=personal,o=Quillmark,c=KR"
        subscriber = self._subscribers.setdefault(subject, Subscriber(name, subject, idn, options))
        subscriber.idn, subscriber.options = idn, options
        return subscriber

    def enrol(self, subscriber):
        reference = str(1000001 + len(self._enrolments))
        code = "".join(secrets.choice("0123456789") for _ in range(20))
        self._enrolments[reference] = Enrolment(subscriber, code)
        return reference, code

    def enrolment(self, reference):
        if reference not in self._enrolments:
            raise LookupError("the reference number is unknown")
        return self._enrolments[reference]

    def holder(self, record):
        return self._subscribers[record.profile.subject]

    def certify(self, subscriber, usage, public_key, random=None, issued_at=None):
        name = random and identity.alternative_name(subscriber.name, subscriber.idn, random)
        profile = self._hierarchy.profile(
            self.issuer, subscriber.subject, usage=usage, alternative_name=name,
            **subscriber.options)
        return self.issuer.issue(public_key, profile, issued_at)

    def environment_text(self):
        return "".join(f"{key}={value}$" for key, value in self.environment.items())

    def handle(self, exchange, request, fault):
        """The body of the reply."""
        handlers = {
            "genm": self._inform, "ir": self._issue, "kur": self._renew, "rr": self._revoke,
            "krr": self._recover, "conf": self._confirm,
        }
        return handlers[request.step](exchange, request["body"].chosen, fault)

    def _inform(self, exchange, items, fault):
        if [item["type"].dotted for item in items] != [types.CA_ENCRYPTION_CERTIFICATE]:
            raise ValueError("only the CA's certificate can be asked for")
        return {"genp": None}

    def _issue(self, exchange, requests, fault):
        self._require_unused(exchange.enrolment)
        reply = self._certify_all(exchange, requests, fault)
        exchange.enrolment.used = bool(exchange.issued)
        return {"ip": reply}

    def _renew(self, exchange, requests, fault):
        signer = exchange.signer
        if not signer or signer.reason or signer.certificate.not_valid_after < days_from_now(0):
            raise ValueError("only the holder of a valid certificate can renew it")
        for message in requests:
            self._old_certificate(exchange, message)
        return {"kup": self._certify_all(exchange, requests, fault, renewal=True)}

    def _certify_all(self, exchange, requests, fault, renewal=False):
        blank_allowed = renewal and exchange.blank_vid_on_renewal
        random = self._identity_random(exchange.subscriber, requests[0], blank_allowed)
        # A reply's pairs have one validity, by which the manager pairs them on a token.
        issued_at = days_from_now(0)
        responses = []
        for number, message in enumerate(requests, 1):
            response = {
                "id": message["request"]["id"].native,
                "status": _status(fault, last=number == len(requests)),
            }
            if response["status"]["status"] != types.REJECTION:
                response["pair"] = self._certify_one(exchange, message, random, issued_at, fault)
            responses.append(response)
        chain = [x509.Certificate.load(ca.record.der) for ca in self.issuer.chain]
        return {"ca_pubs": chain, "responses": responses}

    def _certify_one(self, exchange, message, random, issued_at, fault):
        request = message["request"]
        usage = "km" if request["id"].native == KEY_MANAGEMENT_REQUEST else "sign"
        made, recipient = None, None
        if types.present(request["template"]["public_key"]):
            public_key = _proven_key(message)
        elif usage == "km" and self.environment["km_key_gen"] == "ca":
            made = new_key(int(self.environment["alg_info"]))
            public_key = made.public_key()
            recipient = load_der_public_key(
                types.value_of(request["controls"], types.PROTOCOL_ENCRYPTION_KEY) or b"")
        else:
            raise ValueError("the request has no public key")
        if fault == "wrong-key":
            public_key = self._hierarchy.service_key.public_key()
        subscriber = exchange.subscriber
        if fault == "other-subject":
            subscriber = next(s for s in self._subscribers.values() if s is not subscriber)
        record = self.certify(subscriber, usage, public_key, random, issued_at)
        exchange.issued[request["id"].native] = record
        if made:
            exchange.subscriber.archived = record, made
        return _pair(record, made, recipient, fault)

    def _identity_random(self, subscriber, message, blank_allowed=False):
        encrypted = types.value_of(message["registration"], identity.ENCRYPTED_VID)
        numbers = [subscriber.idn, STAND_IN_NUMBER]
        return encrypted and identity.open_encrypted_vid(
            encrypted, self._encryption_key, numbers, blank_allowed)

    def _revoke(self, exchange, details, fault):
        if not exchange.signer or exchange.signer.status == "revoked":
            raise ValueError("only the holder of an unrevoked certificate can revoke")
        statuses = []
        for number, detail in enumerate(details, 1):
            serial = detail["template"]["serial"].native
            self._own_certificate(exchange, serial)
            (flag,) = detail["reason"].native
            statuses.append(_status(fault, last=number == len(details)))
            if statuses[-1]["status"] != types.REJECTION:
                self._hierarchy.revoke(serial, REASONS[flag])
        return {"rp": {"statuses": statuses}}

    def _recover(self, exchange, requests, fault):
        self._require_unused(exchange.enrolment)
        signing, recipient = self._old_certificate(exchange, requests[0]), _proven_key(requests[0])
        if not signing or signing.reason or (
                signing.certificate.public_key().public_numbers() != recipient.public_numbers()):
            raise ValueError("a key is recovered only for the key of a valid certificate")
        if not exchange.subscriber.archived:
            raise ValueError("no key of the subscriber is archived")
        if fault in ("reject", "modified"):
            return {"krp": {"status": _status(fault)}}
        record, key = exchange.subscriber.archived
        exchange.issued[requests[0]["request"]["id"].native] = record
        exchange.enrolment.used = True
        return {"krp": {"status": _status(None), "history": [_pair(record, key, recipient, fault)]}}

    def _confirm(self, exchange, statuses, fault):
        if self._too_late(exchange):
            # As an authority may after its confirmation wait time (RFC 4210, 5.3.18).
            for record in exchange.issued.values():
                self._hierarchy.revoke(record.certificate.serial_number, "cessationOfOperation")
            raise ValueError("the confirmation came too late")
        if isinstance(statuses, core.Null):
            # A bare pkiconf confirms all that the exchange issued.
            self.confirmed.update(r.certificate.serial_number for r in exchange.issued.values())
            return {"pkiconf": core.Null()}
        expected = {
            number: record.certificate.fingerprint(record.certificate.signature_hash_algorithm)
            for number, record in exchange.issued.items()}
        if {status["id"].native: status["hash"].native for status in statuses} != expected:
            raise ValueError("the confirmation does not name the issued certificates")
        self.confirmed.update(r.certificate.serial_number for r in exchange.issued.values())
        return {"pkiconf": core.Null()}

    def _too_late(self, exchange):
        limit, answered = self.confirmation_limit, exchange.answered_at
        return limit is not None and answered is not None and time.monotonic() - answered > limit

    @staticmethod
    def _require_unused(enrolment):
        if not enrolment or enrolment.used:
            raise ValueError("an unused reference number is needed")

    def _old_certificate(self, exchange, message):
        control = types.value_of(message["request"]["controls"], types.OLD_CERTIFICATE_ID)
        return control and self._own_certificate(
            exchange, types.CertificateId.load(control)["serial"].native)

    def _own_certificate(self, exchange, serial):
        _, record = self._hierarchy.find(serial)
        if record.profile.subject != exchange.subscriber.subject:
            raise ValueError("the certificate is another subscriber's")
        return record

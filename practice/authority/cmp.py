"""The CMP service: authenticates each message, lets the registrar act, protects the reply."""

import dataclasses
import datetime
import hmac
import secrets

from asn1crypto import algos, core, x509
from cryptography.exceptions import InvalidSignature

from . import cmp_types as types
from .cmp_dialects import DIALECTS
from .faults import damaged
from .issuer import Profile
from .keys import sign, verify
from .registrar import Exchange

SHA256_WITH_RSA = "1.2.840.113549.1.1.11"
REFUSAL_TEXT = "refused for practice"


@dataclasses.dataclass
class Answer:
    step: str
    fault: str
    payload: bytes
    refused: bool = False  # The payload is a text, not a message.
    silent: bool = False  # Nothing is sent over TCP.
    exchange: object = None  # The registrar's Exchange, told when the answer has been sent.


class CmpService:
    def __init__(self, hierarchy, registrar, faults):
        self._hierarchy = hierarchy
        self._registrar = registrar
        self._faults = faults
        self._exchanges = {}

    def answer(self, der):
        """Raises ValueError or KeyError for bytes that are no request of a known dialect."""
        request = types.Message.load(der, strict=True)
        dialect = DIALECTS[request["header"]["pvno"].native]
        fault = self._faults.take(request.step)
        if fault in ("refuse", "failure-code"):
            return Answer(request.step, fault, REFUSAL_TEXT.encode(), refused=True)
        exchange = Exchange()
        if fault == "blind" and request.step == "conf":
            exchange = self._exchanges.get(dialect.exchange_key(request["header"]), exchange)
            reply = self._reply(request, dialect, exchange, {"pkiconf": core.Null()}, fault)
            silent = not dialect.answers_confirmation_over_tcp
            return Answer(request.step, fault, reply.dump(), silent=silent)
        try:
            exchange = self._exchange_of(request, dialect)
            if fault == "error":
                raise ValueError(REFUSAL_TEXT)
            body = self._registrar.handle(exchange, request, fault)
        except (ValueError, LookupError, InvalidSignature) as error:
            text = str(error) or "a signature does not verify"
            body = {"error": {"status": {"status": types.REJECTION, "text": [text]}}}
        reply = self._reply(request, dialect, exchange, body, fault)
        silent = request.step == "conf" and not dialect.answers_confirmation_over_tcp
        return Answer(request.step, fault, reply.dump(), silent=silent, exchange=exchange)

    def _exchange_of(self, request, dialect):
        sender = self._authenticate(request, dialect)
        sender.blank_vid_on_renewal = dialect.blank_vid_on_renewal
        key = dialect.exchange_key(request["header"])
        if request.step in ("genm", "rr"):
            if key in self._exchanges:
                raise ValueError("the transaction is not new")
            self._exchanges[key] = sender
            return sender
        exchange = self._exchanges.get(key)
        if not exchange or not dialect.continues(exchange, request["header"]):
            raise ValueError("the message continues no exchange")
        if exchange.subscriber is not sender.subscriber:
            raise ValueError("the exchange is another subscriber's")
        return exchange

    def _authenticate(self, request, dialect):
        """A new exchange for the proven sender of the message."""
        algorithm = request["header"]["protection_algorithm"]
        kid, protection = request["header"]["sender_kid"].native, request["protection"].native
        if not (types.present(algorithm) and kid and protection):
            raise ValueError("the message is not protected")
        if algorithm["algorithm"].dotted == types.PASSWORD_BASED_MAC:
            enrolment = self._registrar.enrolment(kid.decode())
            parameters = algorithm["parameters"].parse(types.MacParameters)
            expected = dialect.mac(enrolment.code, parameters, request.protected_part)
            if not hmac.compare_digest(expected, protection):
                raise ValueError("the authorisation code is wrong")
            return Exchange(enrolment.subscriber, enrolment=enrolment)
        _, signer = self._hierarchy.find(int.from_bytes(kid, "big"))
        digest = algos.SignedDigestAlgorithm.load(algorithm.untag().dump()).hash_algo
        verify(signer.certificate.public_key(), protection, request.protected_part, digest)
        return Exchange(self._registrar.holder(signer), signer=signer)

    def _reply(self, request, dialect, exchange, body, fault):
        ca = self._registrar.issuer
        if fault == "impostor":
            ca = self._hierarchy.impostor(Profile(ca.subject, usage="ca"))
        certificate = x509.Certificate.load(ca.record.der)
        header = self._header(request["header"], exchange, certificate, fault)
        if "genp" in body:
            header["free_text"] = [self._registrar.environment_text()]
            body = {"genp": [{"type": types.CA_ENCRYPTION_CERTIFICATE, "value": certificate}]}
        if fault == "unprotected":
            return types.Message({"header": header, "body": body})
        if fault == "impostor" or dialect.signs(request.step, not exchange.enrolment):
            header["protection_algorithm"] = {"algorithm": SHA256_WITH_RSA}
            reply = types.Message(
                {"header": header, "body": body, "extra_certificates": [certificate]})
            protection = sign(ca.key, reply.protected_part)
        else:
            asked = request["header"]["protection_algorithm"]["parameters"]
            parameters = asked.parse(types.MacParameters).copy()
            parameters["salt"] = secrets.token_bytes(20)
            header["protection_algorithm"] = {
                "algorithm": types.PASSWORD_BASED_MAC, "parameters": parameters}
            reply = types.Message({"header": header, "body": body})
            protection = dialect.mac(exchange.enrolment.code, parameters, reply.protected_part)
        reply["protection"] = damaged(protection) if fault == "bad-protection" else protection
        return reply

    @staticmethod
    def _header(asked, exchange, certificate, fault):
        exchange.nonce = secrets.token_bytes(16)
        nonce = asked["sender_nonce"].native
        return {
            "pvno": asked["pvno"].native,
            "sender": x509.GeneralName({"directory_name": certificate.subject}),
            "recipient": asked["sender"],
            "time": datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0),
            "transaction_id": asked["transaction_id"].native,
            "sender_nonce": exchange.nonce,
            "recipient_nonce": damaged(nonce) if fault == "replay" else nonce,
        }

"""The ASN.1 of CMP (RFC 4210) and CRMF (RFC 4211), as far as the authority speaks them."""

from asn1crypto import algos, core, keys, x509

PASSWORD_BASED_MAC = "1.2.840.113533.7.66.13"
CA_ENCRYPTION_CERTIFICATE = "1.3.6.1.5.5.7.4.1"
OLD_CERTIFICATE_ID = "1.3.6.1.5.5.7.5.1.5"
PROTOCOL_ENCRYPTION_KEY = "1.3.6.1.5.5.7.5.1.6"

ACCEPTED, GRANTED_WITH_MODS, REJECTION = 0, 1, 2

OPTIONAL = {"optional": True}


def explicit(tag):
    return {"explicit": tag, "optional": True}


def implicit(tag):
    return {"implicit": tag, "optional": True}


def sequence_of(spec):
    return type(f"{spec.__name__}List", (core.SequenceOf,), {"_child_spec": spec})


def present(field):
    return not isinstance(field, core.Void)


FreeText = sequence_of(core.UTF8String)
Certificates = sequence_of(x509.Certificate)


class TypeAndValue(core.Sequence):
    _fields = [("type", core.ObjectIdentifier), ("value", core.Any, OPTIONAL)]


TypesAndValues = sequence_of(TypeAndValue)


def value_of(items, identifier):
    """The DER of the first value of that type in an optional list, or None."""
    return next((item["value"].dump() for item in items if item["type"].dotted == identifier), None)


class MacParameters(core.Sequence):
    _fields = [
        ("salt", core.OctetString),
        ("owf", algos.DigestAlgorithm),
        ("iterations", core.Integer),
        ("mac", algos.AlgorithmIdentifier),
    ]


class Header(core.Sequence):
    _fields = [
        ("pvno", core.Integer),
        ("sender", x509.GeneralName),
        ("recipient", x509.GeneralName),
        ("time", core.GeneralizedTime, explicit(0)),
        ("protection_algorithm", algos.AlgorithmIdentifier, explicit(1)),
        ("sender_kid", core.OctetString, explicit(2)),
        ("recipient_kid", core.OctetString, explicit(3)),
        ("transaction_id", core.OctetString, explicit(4)),
        ("sender_nonce", core.OctetString, explicit(5)),
        ("recipient_nonce", core.OctetString, explicit(6)),
        ("free_text", FreeText, explicit(7)),
        ("general_info", TypesAndValues, explicit(8)),
    ]


class Template(core.Sequence):
    _fields = [
        ("serial", core.Integer, implicit(1)),
        ("issuer", x509.Name, explicit(3)),
        ("subject", x509.Name, explicit(5)),
        ("public_key", keys.PublicKeyInfo, implicit(6)),
    ]


class CertificateId(core.Sequence):
    _fields = [("issuer", x509.GeneralName), ("serial", core.Integer)]


class CertRequest(core.Sequence):
    _fields = [("id", core.Integer), ("template", Template), ("controls", TypesAndValues, OPTIONAL)]


class ProofInput(core.Sequence):
    _fields = [("sender", x509.GeneralName, {"explicit": 0}), ("public_key", keys.PublicKeyInfo)]


class Proof(core.Sequence):
    _fields = [
        ("input", ProofInput, {"implicit": 0}),
        ("algorithm", algos.SignedDigestAlgorithm),
        ("signature", core.OctetBitString),
    ]


class CertReqMsg(core.Sequence):
    _fields = [
        ("request", CertRequest),
        ("proof", Proof, implicit(1)),
        ("registration", TypesAndValues, OPTIONAL),
    ]


class Status(core.Sequence):
    _fields = [
        ("status", core.Integer),
        ("text", FreeText, OPTIONAL),
        ("failure", core.BitString, OPTIONAL),
    ]


class EncryptedValue(core.Sequence):
    _fields = [
        ("cipher", algos.AlgorithmIdentifier, implicit(1)),
        ("encrypted_key", core.OctetBitString, implicit(2)),
        ("key_algorithm", algos.AlgorithmIdentifier, implicit(3)),
        ("value", core.OctetBitString),
    ]


class CertifiedKeyPair(core.Sequence):
    _fields = [
        ("certificate", x509.Certificate, {"explicit": 0}),
        ("private_key", EncryptedValue, explicit(0)),
    ]


class CertResponse(core.Sequence):
    _fields = [("id", core.Integer), ("status", Status), ("pair", CertifiedKeyPair, OPTIONAL)]


class CertRepMessage(core.Sequence):
    _fields = [("ca_pubs", Certificates, explicit(1)), ("responses", sequence_of(CertResponse))]


class KeyRecRepContent(core.Sequence):
    _fields = [("status", Status), ("history", sequence_of(CertifiedKeyPair), explicit(2))]


class RevDetails(core.Sequence):
    """As RFC 2510 has it: the reason is a ReasonFlags."""

    _fields = [("template", Template), ("reason", x509.ReasonFlags, OPTIONAL)]


class RevRepContent(core.Sequence):
    _fields = [("statuses", sequence_of(Status))]


class ErrorContent(core.Sequence):
    _fields = [("status", Status)]


class CertStatus(core.Sequence):
    _fields = [("hash", core.OctetString), ("id", core.Integer), ("status", Status, OPTIONAL)]


class Body(core.Choice):
    _alternatives = [
        ("ir", sequence_of(CertReqMsg), {"explicit": 0}),
        ("ip", CertRepMessage, {"explicit": 1}),
        ("kur", sequence_of(CertReqMsg), {"explicit": 7}),
        ("kup", CertRepMessage, {"explicit": 8}),
        ("krr", sequence_of(CertReqMsg), {"explicit": 9}),
        ("krp", KeyRecRepContent, {"explicit": 10}),
        ("rr", sequence_of(RevDetails), {"explicit": 11}),
        ("rp", RevRepContent, {"explicit": 12}),
        ("pkiconf", core.Null, {"explicit": 19}),
        ("genm", TypesAndValues, {"explicit": 21}),
        ("genp", TypesAndValues, {"explicit": 22}),
        ("error", ErrorContent, {"explicit": 23}),
        ("cert_conf", sequence_of(CertStatus), {"explicit": 24}),
    ]


class Message(core.Sequence):
    _fields = [
        ("header", Header),
        ("body", Body),
        ("protection", core.OctetBitString, explicit(0)),
        ("extra_certificates", Certificates, explicit(1)),
    ]

    @property
    def protected_part(self):
        return core.Sequence(contents=self["header"].dump() + self["body"].dump()).dump()

    @property
    def step(self):
        return "conf" if self["body"].name in ("cert_conf", "pkiconf") else self["body"].name

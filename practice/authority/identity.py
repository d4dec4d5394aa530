"""The identity data (VID) that binds a certificate to its holder's registration number."""

import hashlib

from asn1crypto import algos, cms, core, keys as key_types
from cryptography import x509
from cryptography.hazmat.primitives.asymmetric import padding

IDENTIFY_DATA = "1.2.410.200004.10.1.1"
VID = "1.2.410.200004.10.1.1.1"
ENCRYPTED_VID = "1.2.410.200004.10.1.1.2"
RANDOM_NUMBER = "1.2.410.200004.10.1.1.3"


class HashContent(core.Sequence):
    _fields = [("idn", core.PrintableString), ("random", core.OctetBitString)]


class Vid(core.Sequence):
    _fields = [("hash", algos.DigestAlgorithm), ("value", core.OctetString, {"explicit": 0})]


class EncryptContent(core.Sequence):
    _fields = [("vid", Vid), ("random", core.OctetBitString)]


class EncryptedVid(core.Sequence):
    _fields = [
        ("version", core.Integer, {"explicit": 0, "default": 0}),
        ("hash", algos.DigestAlgorithm, {"explicit": 1, "optional": True}),
        ("encryption", algos.AlgorithmIdentifier, {"explicit": 2}),
        ("certificate", cms.IssuerAndSerialNumber, {"explicit": 3}),
        ("content", core.OctetString, {"explicit": 4}),
    ]


class UserAttribute(core.Sequence):
    _fields = [("type", core.ObjectIdentifier), ("value", Vid)]


class UserInfo(core.SequenceOf):
    _child_spec = UserAttribute


class IdentifyData(core.Sequence):
    _fields = [("name", core.UTF8String), ("info", UserInfo)]


def virtual_id(idn, random, digest):
    content = HashContent({"idn": idn, "random": random}).dump()
    return hashlib.new(digest, hashlib.new(digest, content).digest()).digest()


def alternative_name(real_name, idn, random):
    vid = {"hash": {"algorithm": "sha256"}, "value": virtual_id(idn, random, "sha256")}
    data = IdentifyData({"name": real_name, "info": [{"type": VID, "value": vid}]})
    return x509.OtherName(x509.ObjectIdentifier(IDENTIFY_DATA), data.dump())


def open_encrypted_vid(der, key, numbers, blank_allowed=False):
    """The subscriber's random value. The VID sent with it must come from one of the numbers, or
    with `blank_allowed` be empty."""
    ciphertext = EncryptedVid.load(der, strict=True)["content"].native
    content = EncryptContent.load(key.decrypt(ciphertext, padding.PKCS1v15())).native
    random, vid = content["random"], content["vid"]
    if blank_allowed and not vid["value"]:
        return random
    if vid["value"] not in [virtual_id(n, random, vid["hash"]["algorithm"]) for n in numbers]:
        raise ValueError("the identification number is not the subscriber's")
    return random


class KeyAttribute(core.Sequence):
    class Values(core.SetOf):
        _child_spec = core.OctetBitString

    _fields = [("type", core.ObjectIdentifier), ("values", Values)]


def with_random(private_key_info, random):
    """The PrivateKeyInfo with the random value as an attribute."""
    info = key_types.PrivateKeyInfo.load(private_key_info)
    attribute = KeyAttribute({"type": RANDOM_NUMBER, "values": [random]})
    info["attributes"] = [key_types.Attribute.load(attribute.dump())]
    return info.dump()

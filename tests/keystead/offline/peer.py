"""The national formats that the openssl command lacks, written apart from the toolkit.

Arguments name files, except those called hexadecimal.
"""
import hashlib
import sys
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, padding, serialization
from cryptography.hazmat.primitives.asymmetric.padding import PKCS1v15
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from pyasn1.codec.der import decoder, encoder
from pyasn1.type import univ
from pyasn1_modules import rfc2315


def tlv(tag, *parts):
    return bytes([tag]) + encoder.encode(univ.OctetString(b"".join(parts)))[1:]


def oid(dotted):
    return encoder.encode(univ.ObjectIdentifier(dotted))


def seed_decrypt(key, iv, data):
    unpadder = padding.PKCS7(128).unpadder()
    padded = Cipher(algorithms.SEED(key), modes.CBC(iv)).decryptor().update(data)
    return unpadder.update(padded) + unpadder.finalize()


def seed_key(form, password, salt, count):
    """The scheme's identifier, key and IV; `form` is "classic" or a fixed IV."""
    derived = bytes.fromhex(password) + salt
    for _ in range(count):
        derived = hashlib.sha1(derived).digest()
    if form == "classic":
        return "1.2.410.200004.1.15", derived[:16], hashlib.sha1(derived[16:]).digest()[:16]
    return "1.2.410.200004.1.4", derived[:16], form.encode()


def protect(form, hexadecimal_password, source, target):
    salt, count = b"NaCl1234", 2048
    scheme, key, iv = seed_key(form, hexadecimal_password, salt, count)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(Path(source).read_bytes()) + padder.finalize()
    data = Cipher(algorithms.SEED(key), modes.CBC(iv)).encryptor().update(padded)
    parameters = tlv(0x30, tlv(4, salt), encoder.encode(univ.Integer(count)))
    Path(target).write_bytes(tlv(0x30, tlv(0x30, oid(scheme), parameters), tlv(4, data)))


def unprotect(form, hexadecimal_password, source, target):
    file = decoder.decode(Path(source).read_bytes())[0]
    salt, count = bytes(file[0][1][0]), int(file[0][1][1])
    scheme, key, iv = seed_key(form, hexadecimal_password, salt, count)
    assert (str(file[0][0]), count) == (scheme, 2048)
    Path(target).write_bytes(seed_decrypt(key, iv, bytes(file[1])))


def identity_names(idn, hexadecimal_random, target):
    """A subject alternative name with the VID, in hexadecimal."""
    content = tlv(0x30, tlv(0x13, idn.encode()), tlv(3, b"\0", bytes.fromhex(hexadecimal_random)))
    value = hashlib.sha256(hashlib.sha256(content).digest()).digest()
    vid = tlv(0x30, tlv(0x30, oid("2.16.840.1.101.3.4.2.1")), tlv(0xA0, tlv(4, value)))
    user_info = tlv(0x30, tlv(0x30, oid("1.2.410.200004.10.1.1.1"), vid))
    identify_data = tlv(0x30, tlv(0x0C, "홍길동".encode()), user_info)
    name = tlv(0xA0, oid("1.2.410.200004.10.1.1"), tlv(0xA0, identify_data))
    Path(target).write_text(tlv(0x30, name).hex())


def add_random(hexadecimal_random, source, target):
    key = decoder.decode(Path(source).read_bytes())[0]
    value = tlv(0x31, tlv(3, b"\0", bytes.fromhex(hexadecimal_random)))
    attributes = tlv(0xA0, tlv(0x30, oid("1.2.410.200004.10.1.1.3"), value))
    Path(target).write_bytes(tlv(0x30, *(encoder.encode(key[i]) for i in range(3)), attributes))


def open_signed_and_enveloped(source, recipient_key, signer, target):
    """RFC 2315, section 11, with SEED and SHA-1."""
    message = decoder.decode(Path(source).read_bytes(), rfc2315.SignedAndEnvelopedData())[0]
    recipient = serialization.load_der_private_key(Path(recipient_key).read_bytes(), None)
    key = recipient.decrypt(bytes(message["recipientInfos"][0]["encryptedKey"]), PKCS1v15())
    info = message["encryptedContentInfo"]
    iv = bytes(decoder.decode(info["contentEncryptionAlgorithm"]["parameters"])[0])
    content = seed_decrypt(key, iv, bytes(info["encryptedContent"]))
    signature = seed_decrypt(key, iv, bytes(message["signerInfos"][0]["encryptedDigest"]))
    public_key = x509.load_der_x509_certificate(Path(signer).read_bytes()).public_key()
    public_key.verify(signature, content, PKCS1v15(), hashes.SHA1())
    Path(target).write_bytes(content)


if __name__ == "__main__":
    COMMANDS = (protect, unprotect, identity_names, add_random, open_signed_and_enveloped)
    {command.__name__: command for command in COMMANDS}[sys.argv[1]](*sys.argv[2:])

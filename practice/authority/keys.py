"""RSA keys and the encodings of keys and certificates."""

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa

DER = serialization.Encoding.DER
PEM = serialization.Encoding.PEM
DIGESTS = {"sha1": hashes.SHA1(), "sha256": hashes.SHA256(), "sha512": hashes.SHA512()}


def new_key(bits=2048, exponent=65537):
    return rsa.generate_private_key(exponent, bits)


def private_bytes(key, encoding=DER):
    """The key as an unencrypted PKCS #8 PrivateKeyInfo."""
    return key.private_bytes(
        encoding, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())


def sign(key, data, digest="sha256"):
    return key.sign(data, padding.PKCS1v15(), DIGESTS[digest])


def verify(public_key, signature, data, digest):
    """Raises InvalidSignature unless the signature is good."""
    public_key.verify(signature, data, padding.PKCS1v15(), DIGESTS[digest])

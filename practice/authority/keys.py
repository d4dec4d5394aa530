"""RSA keys and the encodings of keys and certificates."""

from asn1crypto import core
from asn1crypto import x509 as asn1_x509
from cryptography import x509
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


def signed_certificate(builder, key, digest):
    """The certificate that `builder` describes, signed by `key` with the digest named.

    Newer releases of the cryptography package no longer sign certificates with SHA-1, which the
    authority's older profiles still use: such a certificate is signed here, on every release.
    """
    if digest != "sha1":
        return builder.sign(key, DIGESTS[digest])
    draft = asn1_x509.Certificate.load(builder.sign(key, hashes.SHA256()).public_bytes(DER))
    algorithm = {"algorithm": "sha1_rsa", "parameters": core.Null()}
    tbs = draft["tbs_certificate"]
    tbs["signature"] = algorithm
    certificate = asn1_x509.Certificate({
        "tbs_certificate": tbs, "signature_algorithm": algorithm,
        "signature_value": sign(key, tbs.dump(force=True), digest)})
    return x509.load_der_x509_certificate(certificate.dump())

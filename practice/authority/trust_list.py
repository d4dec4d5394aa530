"""Certificate trust lists: a root's signed list of the other roots that it vouches for."""

import datetime
import hashlib

from asn1crypto import algos, cms, core, x509

from .issuer import days_from_now
from .keys import sign

CONTENT_TYPE = "1.3.6.1.4.1.311.10.1"
SUBJECT_USAGE = "1.2.410.200004.8.1.1.1"


class Usages(core.SequenceOf):
    _child_spec = core.ObjectIdentifier


class TrustedSubject(core.Sequence):
    _fields = [("digest", core.OctetString)]


class TrustedSubjects(core.SequenceOf):
    _child_spec = TrustedSubject


class TrustList(core.Sequence):
    _fields = [
        ("usages", Usages),
        ("sequence_number", core.Integer),
        ("this_update", core.UTCTime),
        ("next_update", core.UTCTime),
        ("algorithm", algos.DigestAlgorithm),
        ("subjects", TrustedSubjects),
    ]


def make_trust_list(signer, roots, carried, days=(-1, 30), digest="sha1", usage=SUBJECT_USAGE):
    """A ContentInfo that lists the DER roots and carries the DER certificates in their order."""
    start, end = (days_from_now(day).replace(tzinfo=datetime.timezone.utc) for day in days)
    content = TrustList({
        "usages": [usage],
        "sequence_number": 1,
        "this_update": start,
        "next_update": end,
        "algorithm": {"algorithm": digest},
        "subjects": [{"digest": hashlib.new(digest, root).digest()} for root in roots],
    }).dump()
    signed_data = cms.SignedData({
        "version": "v3",
        "digest_algorithms": [{"algorithm": "sha256"}],
        "encap_content_info": {
            "content_type": CONTENT_TYPE, "content": core.ParsableOctetString(content)},
        "signer_infos": [_signer_info(signer, content)],
    })
    if carried:
        # Given as contents, since encoding a SET OF would sort it.
        signed_data["certificates"] = cms.CertificateSet(contents=b"".join(carried))
    return cms.ContentInfo({"content_type": "signed_data", "content": signed_data}).dump()


def _signer_info(signer, content):
    certificate = x509.Certificate.load(signer.record.der)
    attributes = cms.CMSAttributes([
        {"type": "content_type", "values": [CONTENT_TYPE]},
        {"type": "message_digest", "values": [hashlib.sha256(content).digest()]},
    ])
    return {
        "version": "v1",
        "sid": {"issuer_and_serial_number": {
            "issuer": certificate.issuer, "serial_number": certificate.serial_number}},
        "digest_algorithm": {"algorithm": "sha256"},
        "signed_attrs": attributes,
        "signature_algorithm": {"algorithm": "rsassa_pkcs1v15"},
        "signature": sign(signer.key, attributes.dump()),
    }

"""One CA: its key, the certificates it has issued, and its revocation lists."""

import dataclasses
import datetime
import secrets

from cryptography import x509
from cryptography.x509.oid import AuthorityInformationAccessOID as Access
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

from .keys import DER, DIGESTS, signed_certificate

POLICY = "1.2.410.999999.1.1"
ANY_POLICY = "2.5.29.32.0"

NAME_TYPES = {
    "c": NameOID.COUNTRY_NAME,
    "o": NameOID.ORGANIZATION_NAME,
    "ou": NameOID.ORGANIZATIONAL_UNIT_NAME,
    "l": NameOID.LOCALITY_NAME,
    "cn": NameOID.COMMON_NAME,
}
KEY_USAGE_BITS = [
    "digital_signature", "content_commitment", "key_encipherment", "data_encipherment",
    "key_agreement", "key_cert_sign", "crl_sign", "encipher_only", "decipher_only",
]
SIGNING = {"digital_signature", "content_commitment"}
KEY_USAGES = {
    "sign": SIGNING,
    "ocsp": SIGNING,
    "tsa": SIGNING,
    "km": {"key_encipherment"},
    "ca": {"key_cert_sign", "crl_sign"},
    "certificates_only": {"key_cert_sign"},  # A CA that may not sign lists.
    "lists_only": {"crl_sign"},  # A list issuer that is no CA.
    "root": None,  # The national roots have no key usage.
}
PURPOSES = {"ocsp": ExtendedKeyUsageOID.OCSP_SIGNING, "tsa": ExtendedKeyUsageOID.TIME_STAMPING}


def utc_now():
    """The authority's clock, to the second."""
    return datetime.datetime.utcnow().replace(microsecond=0)


def days_from_now(days, now=None):
    """That many days from now, or from the moment given."""
    return (now or utc_now()) + datetime.timedelta(days=days)


def parse_name(text):
    """The name of a text such as "cn=Kim,o=Quillmark,c=KR", most specific part first."""
    parts = (part.split("=", 1) for part in reversed(text.split(",")))
    return x509.Name([x509.NameAttribute(NAME_TYPES[kind], value) for kind, value in parts])


@dataclasses.dataclass
class Profile:
    """What goes into a certificate besides its key."""

    subject: str
    usage: str = "sign"  # A key of KEY_USAGES.
    days: tuple = (-1, 365)  # The validity period, counted from now.
    policy: str = POLICY  # None: no policy.
    digest: str = "sha256"
    long_serial: bool = False
    # A text without "://" is a directory name; {"relative": RDN} a name relative to the list's
    # issuer, and {} a point named only by crl_issuer.
    crl_urls: list = ()
    crl_issuer: str = None
    issuer_url: str = None
    ocsp_url: str = None
    alternative_name: x509.GeneralName = None
    path_length: int = None
    permitted_subtree: str = None
    extensions: list = ()  # Further ones, as (dotted identifier, critical, DER).

    @property
    def is_ca(self):
        return self.usage in ("ca", "root", "certificates_only")


@dataclasses.dataclass
class Record:
    """An issued certificate and what became of it."""

    certificate: x509.Certificate
    profile: Profile
    reason: x509.ReasonFlags = None
    revoked_at: datetime.datetime = None

    @property
    def der(self):
        return self.certificate.public_bytes(DER)

    @property
    def status(self):
        if self.reason is None:
            return "good"
        return "suspended" if self.reason is x509.ReasonFlags.certificate_hold else "revoked"


def _relative_name(text):
    return x509.RelativeDistinguishedName(parse_name(text))


def _distribution_point(point, crl_issuer):
    if isinstance(point, dict):
        relative = point.get("relative")
        return x509.DistributionPoint(
            None, relative and _relative_name(relative), None, crl_issuer)
    return x509.DistributionPoint([_point_name(point)], None, None, crl_issuer)


def _point_name(text):
    if "://" in text:
        return x509.UniformResourceIdentifier(text)
    return x509.DirectoryName(parse_name(text))


def _usage_extensions(profile):
    if bits := KEY_USAGES[profile.usage]:
        yield x509.KeyUsage(*(bit in bits for bit in KEY_USAGE_BITS)), True
    if profile.usage in PURPOSES:
        yield x509.ExtendedKeyUsage([PURPOSES[profile.usage]]), True
    if profile.is_ca:
        yield x509.BasicConstraints(True, profile.path_length), True
    if profile.permitted_subtree:
        yield x509.NameConstraints([_point_name(profile.permitted_subtree)], None), True
    if profile.policy:
        policy = x509.PolicyInformation(x509.ObjectIdentifier(profile.policy), None)
        yield x509.CertificatePolicies([policy]), False
    if profile.alternative_name:
        yield x509.SubjectAlternativeName([profile.alternative_name]), False
    for identifier, critical, der in profile.extensions:
        yield x509.UnrecognizedExtension(x509.ObjectIdentifier(identifier), der), critical


def _location_extensions(profile):
    if profile.crl_urls:
        crl_issuer = [_point_name(profile.crl_issuer)] if profile.crl_issuer else None
        yield x509.CRLDistributionPoints([
            _distribution_point(point, crl_issuer) for point in profile.crl_urls]), False
    locations = {Access.CA_ISSUERS: profile.issuer_url, Access.OCSP: profile.ocsp_url}
    if any(locations.values()):
        yield x509.AuthorityInformationAccess([
            x509.AccessDescription(method, x509.UniformResourceIdentifier(url))
            for method, url in locations.items() if url]), False


class Issuer:
    """A CA whose certificate comes from its parent, or from itself when it has none."""

    def __init__(self, label, key, profile, parent=None, first_serial=1):
        self.label = label
        self.key = key
        self.parent = parent
        self.subject = profile.subject
        self.records = {}
        self._next_serial = first_serial
        self.record = (parent or self).issue(key.public_key(), profile)

    @property
    def chain(self):
        """The CAs from the root down to this one."""
        return (self.parent.chain if self.parent else []) + [self]

    def issue(self, public_key, profile, issued_at=None):
        """The validity counts from the moment of issue, now unless given: the certificates of
        one reply share it."""
        issued_at = issued_at or utc_now()
        serial = self._next_serial | (secrets.randbits(90) << 32 if profile.long_serial else 0)
        self._next_serial += 1
        builder = x509.CertificateBuilder(
            parse_name(self.subject), parse_name(profile.subject), public_key, serial,
            days_from_now(profile.days[0], issued_at), days_from_now(profile.days[1], issued_at))
        for extension, critical in [
                (self._key_identifier(), False),
                (x509.SubjectKeyIdentifier.from_public_key(public_key), False),
                *_usage_extensions(profile), *_location_extensions(profile)]:
            builder = builder.add_extension(extension, critical)
        certificate = signed_certificate(builder, self.key, profile.digest)
        self.records[serial] = Record(certificate, profile)
        return self.records[serial]

    def revocation_list(self, of_cas, days=(-1, 7), point=None, only=None, reasons=None,
                        delta=False, indirect=False, entries=(), extensions=()):
        """The DER of the ARL (of_cas) or of the CRL.

        It names its distribution point ({"relative": RDN} for a name relative to its issuer), says
        that it is about "users" or "cas" only, that it lists only the given reasons (names as in
        RFC 5280), or that it is indirect, when told. Entries of an indirect list are dictionaries
        of a "certificate", for its certificateIssuer extension an "issuer" DN, and "extensions".
        Extensions are (dotted identifier, critical, DER).
        """
        builder = x509.CertificateRevocationListBuilder(
            parse_name(self.subject), days_from_now(days[0]), days_from_now(days[1]))
        builder = builder.add_extension(self._key_identifier(), False)
        if point or only or reasons or indirect:
            full, relative = None, None
            if isinstance(point, dict):
                relative = _relative_name(point["relative"])
            elif point:
                full = [_point_name(point)]
            builder = builder.add_extension(x509.IssuingDistributionPoint(
                full, relative, only == "users", only == "cas",
                reasons and frozenset(map(x509.ReasonFlags, reasons)), indirect, False), True)
        if delta:
            builder = builder.add_extension(x509.DeltaCRLIndicator(1), True)
        for serial, record in self.records.items():
            if record.reason and record.profile.is_ca == of_cas:
                entry = x509.RevokedCertificateBuilder(serial, record.revoked_at)
                if record.reason is not x509.ReasonFlags.unspecified:
                    entry = entry.add_extension(x509.CRLReason(record.reason), False)
                builder = builder.add_revoked_certificate(entry.build())
        for listed in entries:
            serial = x509.load_der_x509_certificate(listed["certificate"]).serial_number
            entry = x509.RevokedCertificateBuilder(serial, days_from_now(0))
            if listed.get("issuer"):
                names = [x509.DirectoryName(parse_name(listed["issuer"]))]
                entry = entry.add_extension(x509.CertificateIssuer(names), True)
            for identifier, critical, der in listed.get("extensions", ()):
                entry = entry.add_extension(
                    x509.UnrecognizedExtension(x509.ObjectIdentifier(identifier), der), critical)
            builder = builder.add_revoked_certificate(entry.build())
        for identifier, critical, der in extensions:
            builder = builder.add_extension(
                x509.UnrecognizedExtension(x509.ObjectIdentifier(identifier), der), critical)
        return builder.sign(self.key, DIGESTS["sha256"]).public_bytes(DER)

    def _key_identifier(self):
        return x509.AuthorityKeyIdentifier.from_issuer_public_key(self.key.public_key())

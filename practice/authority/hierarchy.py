"""All CAs of the authority, and the publishing of their certificates and lists."""

import functools

from cryptography import x509

from .issuer import ANY_POLICY, Issuer, Profile, days_from_now
from .keys import new_key

SERIALS_PER_CA = 0x10000


class Hierarchy:
    """Publishes everything twice: in the directory, and as files for the web server."""

    def __init__(self, directory, web_url):
        self.directory = directory
        self.web_url = web_url
        self.issuers = {}
        self.files = {}

    def add_ca(self, label, key, subject, parent=None, via="ldap", **options):
        options = {"usage": "ca", "days": (-30, 3650), "policy": ANY_POLICY} | options
        if parent:
            profile = self.profile(parent, subject, via, **{"ocsp_url": None} | options)
        else:
            profile = Profile(subject, **options | {"usage": "root"})
        first_serial = len(self.issuers) * SERIALS_PER_CA + 1
        issuer = self.issuers[label] = Issuer(label, key, profile, parent, first_serial)
        namesakes = [ca.record.der for ca in self.issuers.values() if ca.subject == subject]
        self.directory.publish(subject, {"cACertificate;binary": namesakes})
        self.files[f"/ca/{label}.der"] = issuer.record.der
        self.publish_lists(issuer)
        return issuer

    def profile(self, issuer, subject, via="ldap", **options):
        """A profile that points to the issuer's certificate and lists, via "ldap" or "http"."""
        kind = "arl" if options.get("usage") in ("ca", "certificates_only") else "crl"
        if via == "ldap":
            attribute = "authorityRevocationList" if kind == "arl" else "certificateRevocationList"
            issuer_url = f"{self.directory.url}/{issuer.subject}?cACertificate"
            crl_url = f"{self.directory.url}/{self.list_entry(issuer)}?{attribute}"
        else:
            issuer_url = f"{self.web_url}/ca/{issuer.label}.der"
            crl_url = f"{self.web_url}/{kind}/{issuer.label}.crl"
        ocsp_url = f"{self.web_url}/ocsp/{issuer.label}"
        locations = {"issuer_url": issuer_url, "crl_urls": [crl_url], "ocsp_url": ocsp_url}
        return Profile(subject, **locations | options)

    @staticmethod
    def list_entry(issuer):
        return f"ou=dp-{issuer.label},{issuer.subject}"

    def publish_lists(self, issuer, **options):
        arl = self.files[f"/arl/{issuer.label}.crl"] = issuer.revocation_list(True, **options)
        crl = self.files[f"/crl/{issuer.label}.crl"] = issuer.revocation_list(False, **options)
        self.directory.publish(self.list_entry(issuer), {
            "authorityRevocationList;binary": [arl], "certificateRevocationList;binary": [crl]})

    def find(self, serial):
        """The issuer and record of a certificate; serial numbers are unique among all CAs."""
        for issuer in self.issuers.values():
            if serial in issuer.records:
                return issuer, issuer.records[serial]
        raise LookupError(f"no certificate has the serial number {serial:x}")

    def revoke(self, serial, reason):
        issuer, record = self.find(serial)
        record.reason, record.revoked_at = x509.ReasonFlags(reason), days_from_now(0)
        self.publish_lists(issuer)

    @functools.cached_property
    def service_key(self):
        """One key for the responders and the impostors, since making keys is slow."""
        return new_key()

    def impostor(self, profile):
        """A self-signed certificate after a real one's profile, which nobody has published."""
        return Issuer("impostor", self.service_key, profile)

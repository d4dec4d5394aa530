"""The practice authority as its users see it. Certificates, keys and lists are DER bytes."""

import concurrent.futures
import contextlib
import functools
import pathlib
import secrets

from cryptography import x509

from . import identity
from .directory import HOST, Directory
from .hierarchy import Hierarchy
from .issuer import POLICY, days_from_now
from .keys import PEM, new_key, private_bytes
from .registrar import Registrar
from .responders import OTHER_TIME_STAMP_POLICY, TIME_STAMP_POLICY
from .servers import HttpHandler, Listener, TcpHandler
from .services import Services
from .trust_list import make_trust_list

ROOT_DN = "cn=PracticeRoot,ou=Practice,o=KISA,c=KR"
CA_DN = "cn=PracticeCA,ou=AccreditedCA,o=Quillmark,c=KR"
ENCRYPTION_DN = "cn=PracticeEncryption,ou=service,o=Quillmark,c=KR"
TRUST_LIST_DN = "cn=PracticeCTL,ou=Practice,o=KISA,c=KR"
DEFAULT_NAME = "홍길동"
DEFAULT_IDN = "8001011234567"
OWN_CA_SECTION = 8  # The first of the sections where the manager looks for its own CA.


def command(method):
    @functools.wraps(method)
    def when_settled(self, *arguments, **options):
        with self._services.settled():
            return method(self, *arguments, **options)
    return when_settled


def _serial(certificate):
    return x509.load_der_x509_certificate(certificate).serial_number


class Authority:
    """Runs from construction to close(). It starts with the CAs labelled "root" and "ca"."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder).resolve()
        with contextlib.ExitStack() as cleanup:
            self._start(cleanup)
            self._cleanup = cleanup.pop_all()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        self._cleanup.close()

    def describe(self):
        """Where the authority listens, and what a client must know of it."""
        ldap, web = self._hierarchy.directory, self._hierarchy.web_url
        return {
            "host": HOST, "tcp_port": self._tcp.port, "http_port": self._http.port,
            "ldap_port": ldap.port, "ldap_url": ldap.url, "http_url": web,
            "root_dn": ROOT_DN, "root": self._hierarchy.issuers["root"].record.der,
            "ca_dn": CA_DN, "ca": self._hierarchy.issuers["ca"].record.der,
            "policy": POLICY, "trust_list_dn": TRUST_LIST_DN,
            "encryption_certificate_url": f"{ldap.url}/{ENCRYPTION_DN}",
            "ocsp_url": f"{web}/ocsp/ca", "pay_path": "/pay", "time_path": "/time",
            "time_stamp_policies": [TIME_STAMP_POLICY, OTHER_TIME_STAMP_POLICY],
        }

    @command
    def write_client_configuration(self, folder, timeout=60):
        """Writes the certificate manager's two configuration files into its program folder, and
        the PKI toolkit's list of CAs below it."""
        folder = pathlib.Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        url = self._hierarchy.directory.url
        names = list(dict.fromkeys(ca.subject for ca in self._hierarchy.issuers.values()))
        sections = [ROOT_DN] * (OWN_CA_SECTION - 1) + names[1:]
        (folder / "VUZEvaroziV30.conf").write_text(
            f"[CLTK_OPTION]\nTIME_OUT={timeout}\n"
            f"[VALIDATOIN_OPTION]\nCA_INFO_COUNT={len(sections)}\n" + "".join(
                f"[CA_INFO{number}]\nCA_DN={dn}\nDIR_URL={url}\nCTL_DN={TRUST_LIST_DN}\n"
                for number, dn in enumerate(sections, 1)), encoding="utf-8")
        (folder / "Quillmark.conf").write_text(f"[ROOT_CA1]\nCA_DN={ROOT_DN}\nDIR_URL={url}\n")
        # The PKI toolkit's CA list: a SEQUENCE OF Certificate.
        (folder / "Certs").mkdir(exist_ok=True)
        (folder / "Certs/sha2cacerts.ber").write_bytes(_sequence_of(
            ca.record.der for ca in self._hierarchy.issuers.values()))

    @command
    def enrol(self, name=DEFAULT_NAME, idn=DEFAULT_IDN, **profile):
        """A reference number and authorisation code, good for one issue or key recovery."""
        subscriber = self._registrar.register(name, idn, **profile)
        reference, code = self._registrar.enrol(subscriber)
        return {"reference": reference, "code": code, "subject": subscriber.subject, "idn": idn}

    @command
    def issue_pairs(self, name=DEFAULT_NAME, idn=DEFAULT_IDN, bits=2048, **profile):
        """A subscriber's two certificates and keys as CMP would issue them, with identity data."""
        subscriber = self._registrar.register(name, idn, **profile)
        random, sign_key, km_key = secrets.token_bytes(20), new_key(bits), new_key(bits)
        issued_at = days_from_now(0)
        sign = self._registrar.certify(subscriber, "sign", sign_key.public_key(), random, issued_at)
        km = self._registrar.certify(subscriber, "km", km_key.public_key(), random, issued_at)
        subscriber.archived = km, km_key
        return {
            "subject": subscriber.subject, "idn": idn,
            "sign_certificate": sign.der,
            "sign_key": identity.with_random(private_bytes(sign_key), random),
            "km_certificate": km.der, "km_key": private_bytes(km_key),
        }

    @command
    def issue(self, subject="cn=Kim,ou=personal,o=Quillmark,c=KR", issuer="ca", **profile):
        """A certificate of any profile, quickly: all of these share one key."""
        ca, key = self._hierarchy.issuers[issuer], self._hierarchy.service_key
        record = ca.issue(key.public_key(), self._hierarchy.profile(ca, subject, **profile))
        return {"certificate": record.der, "key": private_bytes(key)}

    @command
    def add_ca(self, label, subject, issuer=None, bits=2048, exponent=65537, key_of=None,
               **profile):
        """Makes and publishes a CA below the one labelled issuer, or a root; its certificate. It
        has the key of the CA labelled key_of when told, as a CA certified anew has."""
        parent = issuer and self._hierarchy.issuers[issuer]
        key = self._hierarchy.issuers[key_of].key if key_of else new_key(bits, exponent)
        return self._hierarchy.add_ca(label, key, subject, parent, **profile).record.der

    @command
    def revoke(self, certificate, reason="keyCompromise"):
        """The reason is a CRLReason's name; "certificateHold" suspends."""
        self._hierarchy.revoke(_serial(certificate), reason)

    @command
    def status(self, certificate):
        """One of "good", "suspended" and "revoked"."""
        return self._hierarchy.find(_serial(certificate))[1].status

    @command
    def is_confirmed(self, certificate):
        return _serial(certificate) in self._registrar.confirmed

    @command
    def certificates_of(self, subject):
        """The certificates issued to the subject, oldest first."""
        return [record.der for issuer in self._hierarchy.issuers.values()
                for _, record in sorted(issuer.records.items())
                if record.profile.subject == subject]

    @command
    def set_confirmation_limit(self, seconds):
        """Certificates not confirmed within that many seconds after their answer left are revoked,
        and their confirmation refused; None waits for ever."""
        self._registrar.confirmation_limit = seconds

    def wait_for_request(self, step, seconds=60):
        """Waits, while exchanges go on, for a request of the step since take_requests; whether
        one came."""
        return self._services.wait_for_request(step, seconds)

    @command
    def responder_certificate(self, issuer="ca"):
        return self._services.ocsp.signer(self._hierarchy.issuers[issuer]).der

    @command
    def publish_lists(self, issuer="ca", **options):
        """Publishes the CA's lists anew, with Issuer.revocation_list's options; returns them."""
        self._hierarchy.publish_lists(self._hierarchy.issuers[issuer], **options)
        return {kind: self._hierarchy.files[f"/{kind}/{issuer}.crl"] for kind in ("crl", "arl")}

    @command
    def make_trust_list(self, roots, signer="root", carried=None, **options):
        """A list to publish at trust_list_dn; it carries its signer's certificate unless told."""
        ca = self._hierarchy.issuers[signer]
        carried = [ca.record.der] if carried is None else carried
        return make_trust_list(ca, roots, carried, **options)

    @command
    def publish(self, dn, attribute, values):
        self._hierarchy.directory.publish(dn, {attribute: values})

    @command
    def serve(self, path, body):
        self._hierarchy.files[path] = body

    @command
    def set_environment(self, **items):
        """Changes items of the issuing parameters sent in each GENP; None removes an item."""
        merged = self._registrar.environment | items
        self._registrar.environment = {k: v for k, v in merged.items() if v is not None}

    @command
    def set_fee_paid(self, paid):
        self._services.fee_paid = paid

    @command
    def set_clock_offset(self, seconds):
        """Moves the time that the time page shows."""
        self._services.clock_offset = seconds

    @command
    def misbehave(self, step, fault):
        """The step's next request meets the fault; faults.py lists both."""
        if "impostor" in fault:
            # The impostor's key is made now rather than while a client waits for the answer, which
            # on a loaded machine can take longer than the client's time-out.
            _ = self._hierarchy.service_key
        self._services.faults.add(step, fault)

    @command
    def take_requests(self):
        """The requests since the last call, each with its step, transport, body and answer."""
        requests, self._services.requests = self._services.requests, []
        return requests

    def _start(self, cleanup):
        def kept(thing):
            return cleanup.enter_context(contextlib.closing(thing))

        with concurrent.futures.ThreadPoolExecutor() as pool:
            keys = [pool.submit(new_key) for _ in range(3)]
            self._tcp, self._http = kept(Listener(TcpHandler)), kept(Listener(HttpHandler))
            directory = kept(Directory(self.folder / "directory"))
        root_key, ca_key, encryption_key = (key.result() for key in keys)
        self._hierarchy = Hierarchy(directory, f"http://{HOST}:{self._http.port}")
        root = self._hierarchy.add_ca("root", root_key, ROOT_DN)
        ca = self._hierarchy.add_ca("ca", ca_key, CA_DN, root)
        self._publish_basics(root, ca, encryption_key)
        self._registrar = Registrar(self._hierarchy, ca, encryption_key)
        self._services = Services(self._hierarchy, self._registrar, self.folder)
        self._tcp.serve(self._services)
        self._http.serve(self._services)

    def _publish_basics(self, root, ca, encryption_key):
        profile = self._hierarchy.profile(ca, ENCRYPTION_DN, usage="km")
        encryption = ca.issue(encryption_key.public_key(), profile)
        trust_list = make_trust_list(root, [root.record.der], [root.record.der])
        directory = self._hierarchy.directory
        directory.publish(ENCRYPTION_DN, {"userCertificate;binary": [encryption.der]})
        directory.publish(TRUST_LIST_DN, {"certificateTrustList": [trust_list]})
        self._hierarchy.files["/ca/encryption.der"] = encryption.der
        for name, record in [("root", root.record), ("ca", ca.record), ("encryption", encryption)]:
            (self.folder / f"{name}.der").write_bytes(record.der)
            (self.folder / f"{name}.pem").write_bytes(record.certificate.public_bytes(PEM))


def _sequence_of(encodings):
    body = b"".join(encodings)
    size = len(body).to_bytes((len(body).bit_length() + 7) // 8 or 1, "big")
    length = bytes([len(body)]) if len(body) < 128 else bytes([0x80 | len(size)]) + size
    return b"\x30" + length + body

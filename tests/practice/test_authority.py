"""The practice authority's publications, as other people's programs read them."""

import datetime
import itertools
import ssl
import subprocess
import urllib.request

import pytest
from cryptography import x509

from practice.authority import issuer


def run(command):
    result = subprocess.run(command, shell=True, text=True, capture_output=True)
    return result.stdout + result.stderr


@pytest.fixture
def about(authority):
    return authority.describe()


def test_revocation_reaches_the_directory_and_the_responder(authority, about, home):
    certificate = authority.issue_pairs(long_serial=True)["sign_certificate"]
    (home / "user.pem").write_text(ssl.DER_cert_to_PEM_cert(certificate))
    root, ca = authority.folder / "root.pem", authority.folder / "ca.pem"

    def verdicts():
        run(f"ldapsearch -xLLL -H {about['ldap_url']} -b ou=dp-ca,{about['ca_dn']} -o ldif-wrap=no"
            " certificateRevocationList | sed -n 's/^cert.*:: //p' | base64 -d > list.crl")
        return (run(f"openssl verify -CAfile {root} -untrusted {ca} -crl_check -CRLfile list.crl"
                    f" -policy {about['policy']} -explicit_policy user.pem"),
                run(f"openssl ocsp -CAfile {root} -verify_other {ca} -issuer {ca} -cert user.pem"
                    f" -url {about['ocsp_url']}"))

    by_list, by_responder = verdicts()
    assert "user.pem: OK" in by_list
    assert "user.pem: good" in by_responder and "Response verify OK" in by_responder

    authority.revoke(certificate, "certificateHold")
    by_list, by_responder = verdicts()
    assert "certificate revoked" in by_list
    assert "Reason: certificateHold" in by_responder


def test_time_stamps_and_trust_lists_verify(authority, about, home):
    root, ca = authority.folder / "root.pem", authority.folder / "ca.pem"
    run(f"openssl ts -query -data {root} -cert -out query")
    with urllib.request.urlopen(f"{about['http_url']}/TSAReq", (home / "query").read_bytes()) as r:
        (home / "reply").write_bytes(r.read())
    assert "Verification: OK" in run(
        f"openssl ts -verify -queryfile query -in reply -CAfile {root} -untrusted {ca}")

    (home / "list").write_bytes(authority.make_trust_list([about["ca"]]))
    assert "Verification successful" in run(
        f"openssl cms -verify -inform DER -in list -CAfile {root} -purpose any -out content")


def test_payment_and_time_pages(authority, about):
    def page(path, form=None):
        with urllib.request.urlopen(about["http_url"] + path, form) as reply:
            return reply.read().decode().strip()

    assert page(about["pay_path"], b"DNData=YQ%3D%3D&Serial=01") == "T"
    authority.set_fee_paid(False)
    assert page(about["pay_path"], b"DNData=YQ%3D%3D&Serial=01") == "F"

    authority.set_clock_offset(-7200)
    shown = datetime.datetime.strptime(page(about["time_path"]), "%Y%m%d%H%M%S")
    assert 7199 < (datetime.datetime.utcnow() - shown).total_seconds() < 7500


def test_a_subscribers_two_certificates_share_their_validity_whenever_the_clock_ticks(
        authority, monkeypatch):
    # A clock a second further on at every reading, as a slow issue crosses a second's end.
    start, seconds = issuer.utc_now(), itertools.count()
    monkeypatch.setattr(issuer, "utc_now",
                        lambda: start + datetime.timedelta(seconds=next(seconds)))
    pairs = authority.issue_pairs(days=(-1, 30))
    sign, km = (x509.load_der_x509_certificate(pairs[f"{kind}_certificate"])
                for kind in ("sign", "km"))
    assert sign.not_valid_after - sign.not_valid_before == datetime.timedelta(days=31)
    assert (km.not_valid_before, km.not_valid_after) == (
        sign.not_valid_before, sign.not_valid_after)

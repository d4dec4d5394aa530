"""The commands of the module "QMToolkit", through the real agent, with a key on the disk. Products
are checked with the openssl command, and openssl's products are given to the agent."""

import base64
import hashlib
import http.server
import itertools
import json
import os
import re
import resource
import subprocess
import threading
import time
import urllib.request
from pathlib import Path

import pytest
from pyasn1.codec.der import decoder, encoder
from pyasn1.type import char, univ, useful
from pyasn1_modules import rfc3161, rfc5208, rfc5652, rfc8018

from support.agent import Page, data_folder

MODULE = "QMToolkit"
PASSWORD = "Practice#2468"
IDENTITY_NUMBER = "8001011234567"
SECRET_TEXT = "비밀스러운 평문 7319"


def success(reply):
    assert reply["code"] == 0 and reply["data"]["code"] == 0, reply
    return reply["data"]["data"]


def failure(reply):
    assert reply["code"] == 0 and "data" not in reply["data"], reply
    assert reply["data"]["errorMessage"]
    return reply["data"]["code"]


def openssl(*arguments, data=b""):
    return subprocess.run(["openssl", *arguments], input=data, check=True,
                          capture_output=True).stdout


def der(text):
    return base64.b64decode(text)


class Subscriber:
    """A page whose subscriber holds a certificate of the practice authority on the disk."""

    def __init__(self, screen, site, agent, **medium):
        self.screen, self.site, self.page = screen, site, Page(agent).open()
        enrolment = site.authority.enrol("홍길동", IDENTITY_NUMBER)
        options = site.description["issuance"] | medium | {
            "refNum": enrolment["reference"], "authCode": enrolment["code"], "certPwd": PASSWORD}
        reply = self.page.send("AxQMClientX", "certIssue", {"options": options})
        screen.answer("최상위 인증기관 신뢰확인", "<Return>")
        self.dn = success(self.page.result("AxQMClientX", reply["rid"]))["certDN"]
        self.options = {"subjectDN": self.dn, "password": PASSWORD}

    def call(self, command, parameters, **options):
        """A command answered at once, or the result of one that is queued."""
        reply = self.page.send(MODULE, command, {**parameters, "options": options})
        if reply["code"] == 2:
            return self.page.result(MODULE, reply["rid"])
        return reply

    def signed(self, command, parameters, **options):
        return self.call(command, parameters, **self.options, **options)


@pytest.fixture
def subscriber(screen, site, agent):
    return Subscriber(screen, site, agent)


@pytest.fixture
def files(home):
    """A folder that pages may name."""
    folder = home / "home/Documents"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def another_signer(folder):
    """A certificate and key of openssl's own in the folder, which no authority of ours issued."""
    cert, key = folder / "other.pem", folder / "other.key"
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=other", "-keyout",
            str(key), "-out", str(cert))
    return cert, key


def certificate_pem(text, folder, name):
    path = folder / name
    path.write_bytes(openssl("x509", "-inform", "DER", data=der(text)))
    return path


def test_signed_data_is_standard_and_verifies_both_ways(subscriber, site, home):
    signed = success(subscriber.signed("signData", {"data": "서명할 문서"}))
    content = openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                      data=der(signed["signedData"]))
    assert content.decode("cp949") == "서명할 문서"
    assert signed["certInfo"]["subjectDN"] == subscriber.dn
    assert signed["certInfo"]["storageType"] == 0

    verified = success(subscriber.call("verifySignedData", {"data": signed["signedData"]}))
    assert verified["content"] == "서명할 문서"
    [signer] = verified["signerInfo"]
    assert signer["subjectDN"] == subscriber.dn and signer["signingTime"]
    assert signer["certInfo"]["cert"] == signed["certInfo"]["cert"]

    # A message of openssl's own is verified, and one changed by a byte is refused.
    cert = certificate_pem(signed["certInfo"]["cert"], home, "peer.pem")
    key = home / "peer.key"
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=peer", "-keyout",
            str(key), "-out", str(cert))
    theirs = openssl("cms", "-sign", "-nodetach", "-binary", "-outform", "DER", "-signer",
                     str(cert), "-inkey", str(key), data=b"from openssl")
    assert success(subscriber.call("verifySignedData", {"data": base64.b64encode(theirs).decode()}
                                   ))["content"] == "from openssl"
    altered = bytearray(theirs)
    altered[theirs.index(b"from openssl")] ^= 1
    assert failure(subscriber.call("verifySignedData",
                                   {"data": base64.b64encode(altered).decode()})) == 113


def test_signers_and_envelopes_of_algorithms_not_offered_are_answered_as_such(subscriber, home):
    rsa_cert, rsa_key = another_signer(home)
    ec_cert, ec_key = home / "ec.pem", home / "ec.key"
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-subj", "/CN=ec", "-keyout", str(ec_key), "-out", str(ec_cert))
    unoffered = {"ECDSA": (ec_cert, ec_key, ()),
                 "RSASSA-PSS": (rsa_cert, rsa_key, ("-keyopt", "rsa_padding_mode:pss")),
                 "SHA-224": (rsa_cert, rsa_key, ("-md", "sha224"))}
    for name, (cert, key, extra) in unoffered.items():
        theirs = openssl("cms", "-sign", "-nodetach", "-binary", "-outform", "DER", "-signer",
                         str(cert), "-inkey", str(key), *extra, data=b"from a peer")
        reply = subscriber.call("verifySignedData", {"data": base64.b64encode(theirs).decode()})
        assert failure(reply) == 101, name
        assert reply["data"]["errorMessage"].startswith("지원하지 않는 알고리즘입니다."), name

    # A peer co-signs ours with ECDSA: our signer is still checked and reported, and we sign again.
    ours = der(success(subscriber.signed("signData", {"data": "함께 서명"}))["signedData"])
    (home / "ours.der").write_bytes(ours)
    openssl("cms", "-resign", "-binary", "-inform", "DER", "-in", str(home / "ours.der"),
            "-outform", "DER", "-out", str(home / "both.der"), "-signer", str(ec_cert), "-inkey",
            str(ec_key))
    both = base64.b64encode((home / "both.der").read_bytes()).decode()
    verified = success(subscriber.call("verifySignedData", {"data": both}))
    assert verified["content"] == "함께 서명"
    assert [signer["subjectDN"] for signer in verified["signerInfo"]] == [subscriber.dn]
    again = der(success(subscriber.signed("addSignInSignedData", {"signedData": both}))[
        "signedData"])
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                   data=again).decode("cp949") == "함께 서명"
    assert len(signed_data_of(again)["signerInfos"]) == 3
    assert [signer["subjectDN"] for signer in success(subscriber.call(
        "verifySignedData", {"data": base64.b64encode(again).decode()}))["signerInfo"]] == [
        subscriber.dn, subscriber.dn]
    # A wrong signature among them still fails the whole.
    altered = bytearray(again)
    altered[again.index("함께 서명".encode("cp949"))] ^= 1
    assert failure(subscriber.call("verifySignedData",
                                   {"data": base64.b64encode(altered).decode()})) == 113

    # Envelopes that a peer seals for our key under a cipher that we do not offer.
    km = certificate_pem(success(subscriber.signed("signData", {"data": "x"}))["certInfo"][
        "kmCert"], home, "km.pem")
    # Its key transported with RSAES-OAEP, under a cipher that we offer, is not offered either.
    for cipher in (("-aes256", str(km)), ("-aria-128-cbc", str(km)),
                   ("-des3", "-recip", str(km), "-keyopt", "rsa_padding_mode:oaep")):
        sealed = openssl("cms", "-encrypt", "-binary", "-outform", "DER", *cipher,
                         data=b"sealed by a peer")
        reply = subscriber.signed("decryptEnvelopedData",
                                  {"envelopedData": base64.b64encode(sealed).decode()})
        assert failure(reply) == 101, cipher


def test_a_revoked_signer_is_reported_with_its_time(subscriber, site):
    signed = success(subscriber.signed("signData", {"data": "x"}))["signedData"]
    check = {"data": signed}
    [signer] = success(subscriber.call("verifySignedData", check, certValidation=True))[
        "signerInfo"]
    assert signer["certValidation"] == {"code": 0, "errorMessage": "", "certRevokedTime": ""}
    [signer] = success(subscriber.call("verifySignedData", check))["signerInfo"]
    assert "certValidation" not in signer

    site.authority.revoke(der(signer["certInfo"]["cert"]))
    site.authority.publish_lists()
    [signer] = success(subscriber.call("verifySignedData", check, certValidation=True))[
        "signerInfo"]
    validation = signer["certValidation"]
    assert (validation["code"], validation["errorMessage"]) == (141, "유효하지 않은 인증서입니다;")
    assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", validation["certRevokedTime"])


def carried_subjects(message, home):
    """The subjects of the certificates that a DER message carries, as openssl names them."""
    certificates = home / "carried.pem"
    openssl("cms", "-verify", "-noverify", "-binary", "-inform", "DER", "-certsout",
            str(certificates), "-out", "/dev/null", data=message)
    pem = certificates.read_text()
    blocks = re.findall(r"-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----\n", pem, re.S)
    return sorted(openssl("x509", "-noout", "-subject", "-nameopt", "RFC2253",
                          data=block.encode()).decode().strip() for block in blocks)


def test_the_certificate_path_goes_into_a_signature_on_request(subscriber, site, home, files):
    authority = site.authority.describe()
    expected = sorted(openssl("x509", "-inform", "DER", "-noout", "-subject", "-nameopt",
                              "RFC2253", data=certificate).decode().strip()
                      for certificate in (authority["ca"], authority["root"]))
    own = success(subscriber.signed("signData", {"data": "a"}))
    [alone] = carried_subjects(der(own["signedData"]), home)
    assert alone not in expected

    signed = success(subscriber.signed("signData", {"data": "a"}, includeCertPath=True))
    assert carried_subjects(der(signed["signedData"]), home) == sorted(expected + [alone])
    # A second signer of the same path carries no CA twice, and a file is signed alike.
    added = success(subscriber.signed("addSignInSignedData", {"signedData": signed["signedData"]},
                                      includeCertPath=True))
    carried = carried_subjects(der(added["signedData"]), home)
    assert [subject for subject in carried if subject != alone] == expected
    (files / "path.txt").write_text("a file")
    written = success(subscriber.signed(
        "signFile", {"dataFile": str(files / "path.txt"),
                     "signedDataFile": str(files / "path.p7")}, includeCertPath=True))
    assert carried_subjects(Path(written["signedFile"]).read_bytes(),
                            home) == sorted(expected + [alone])
    assert success(subscriber.call("verifySignedData", {"data": signed["signedData"]}))[
        "content"] == "a"


def test_a_signature_carries_the_crl_and_a_verification_checks_the_lists_on_request(
        subscriber, site, home):
    authority = site.authority.describe()
    chain = home / "chain.pem"
    chain.write_bytes(b"".join(openssl("x509", "-inform", "DER", data=certificate)
                               for certificate in (authority["ca"], authority["root"])))
    signed = success(subscriber.signed("signData", {"data": "x"}, includeCRL=True))["signedData"]
    assert not signed_data_of(der(success(subscriber.signed("signData", {"data": "x"}))[
        "signedData"]))["crls"].hasValue()
    [carried] = signed_data_of(der(signed))["crls"]
    issuer = openssl("crl", "-inform", "DER", "-noout", "-issuer", "-nameopt", "RFC2253",
                     data=encoder.encode(carried["crl"]))
    assert issuer.split(b"=", 1)[1] == openssl(
        "x509", "-inform", "DER", "-noout", "-subject", "-nameopt", "RFC2253",
        data=authority["ca"]).split(b"=", 1)[1]
    # openssl checks the signer against the list that the message carries.
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-CAfile", str(chain),
                   "-crl_check", "-purpose", "any", data=der(signed)) == b"x"

    check = {"data": signed}
    assert success(subscriber.call("verifySignedData", check, crlCheckOption=True,
                                   arlCheckOption=True))["content"] == "x"
    [signer] = success(subscriber.call("verifySignedData", check))["signerInfo"]
    site.authority.revoke(der(signer["certInfo"]["cert"]))
    lists = site.authority.publish_lists()
    signer_pem = certificate_pem(signer["certInfo"]["cert"], home, "signer.pem")
    (home / "now.crl").write_bytes(openssl("crl", "-inform", "DER", data=lists["crl"]))
    refused = subprocess.run(["openssl", "verify", "-crl_check", "-CAfile", str(chain),
                              "-CRLfile", str(home / "now.crl"), "-purpose", "any",
                              str(signer_pem)], capture_output=True)
    assert b"certificate revoked" in refused.stdout + refused.stderr

    assert success(subscriber.call("verifySignedData", check))["content"] == "x"
    assert success(subscriber.call("verifySignedData", check, arlCheckOption=True))[
        "content"] == "x"
    revoked = subscriber.call("verifySignedData", check, crlCheckOption=True)
    assert failure(revoked) == 141
    assert re.search(r"\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\)$", revoked["data"]["errorMessage"])
    sig = success(subscriber.signed("makeSigData", {"content": "eQ==", "fileName": "y.txt"},
                                    requireBase64Encode=False))
    assert failure(subscriber.call("verifySigData", {"sigData": sig["sigData"]},
                                   crlCheckOption=True)) == 141

    # The root withdraws the CA, and only the ARL says so.
    site.authority.revoke(authority["ca"])
    (home / "arl.crl").write_bytes(
        openssl("crl", "-inform", "DER", data=site.authority.publish_lists("root")["arl"]))
    root, ca = home / "root.pem", home / "ca.pem"
    root.write_bytes(openssl("x509", "-inform", "DER", data=authority["root"]))
    ca.write_bytes(openssl("x509", "-inform", "DER", data=authority["ca"]))
    refused = subprocess.run(["openssl", "verify", "-crl_check", "-CAfile", str(root),
                              "-CRLfile", str(home / "arl.crl"), "-purpose", "any", str(ca)],
                             capture_output=True)
    assert b"certificate revoked" in refused.stdout + refused.stderr
    assert success(subscriber.call("verifySignedData", check))["content"] == "x"
    assert failure(subscriber.call("verifySignedData", check, arlCheckOption=True)) == 141


def signed_data_of(content_info):
    outer, _ = decoder.decode(content_info, asn1Spec=rfc5652.ContentInfo())
    return decoder.decode(outer["content"], asn1Spec=rfc5652.SignedData())[0]


def stamp_of(message):
    """The time-stamp token of a message's one signer, and the signature value that it stamps."""
    [info] = signed_data_of(message)["signerInfos"]
    [attribute] = info["unsignedAttrs"]
    return encoder.encode(attribute["attrValues"][0]), bytes(info["signature"])


def test_time_stamped_signatures_carry_the_authoritys_token(subscriber, site, home):
    url = site.authority.describe()["http_url"] + "/TSAReq"
    assert failure(subscriber.signed("signDataWithTimeStampToken", {"data": "x"})) == 121
    signed = success(subscriber.signed("signDataWithTimeStampToken", {"data": "stamped"},
                                       tsaUrl=url))
    message = der(signed["signedData"])
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                   data=message) == b"stamped"
    assert b"id-smime-aa-timeStampToken" in openssl("cms", "-cmsout", "-print", "-inform", "DER",
                                                    data=message)
    [signer] = success(subscriber.call("verifySignedData", {"data": signed["signedData"]}))[
        "signerInfo"]
    stamp = signer["timeStampTokenInfo"]
    assert stamp["serverDN"] == "cn=PracticeTSA,ou=service,o=Quillmark,c=KR"
    assert stamp["genTime"] and stamp["serialNumber"]

    # openssl checks the token against the signature value that it stamps.
    token, signature = stamp_of(message)
    (home / "token.der").write_bytes(token)
    (home / "signature.bin").write_bytes(signature)
    (home / "cas.pem").write_bytes(b"".join(
        (site.authority.folder / name).read_bytes() for name in ("root.pem", "ca.pem")))
    openssl("ts", "-verify", "-data", str(home / "signature.bin"), "-in", str(home / "token.der"),
            "-token_in", "-CAfile", str(home / "cas.pem"))

    listed = success(subscriber.signed("multiSignDataWithTimeStampToken", {"data": "one"},
                                       tsaUrl=url))
    assert len(listed) == 1 and listed[0]["signedData"]

    unstamped = success(subscriber.signed("signData", {"data": "x"}))["signedData"]
    [signer] = success(subscriber.call("verifySignedData", {"data": unstamped}))["signerInfo"]
    assert signer["timeStampTokenInfo"] == {"serverDN": "", "genTime": "", "serialNumber": ""}


def test_a_token_that_does_not_answer_the_request_goes_into_no_signature(subscriber, site):
    url = site.authority.describe()["http_url"] + "/TSAReq"
    for command in ("signDataWithTimeStampToken", "multiSignDataWithTimeStampToken"):
        for fault in ("bad-signature", "other-digest", "replay", "no-certificate"):
            site.authority.misbehave("tsa", fault)
            assert failure(subscriber.signed(command, {"data": "x"}, tsaUrl=url)) == 120, fault
    # An answer granted with modifications is held to the same checks, and this one passes them.
    site.authority.misbehave("tsa", "modified")
    signed = success(subscriber.signed("signDataWithTimeStampToken", {"data": "x"}, tsaUrl=url))
    [signer] = success(subscriber.call("verifySignedData", {"data": signed["signedData"]}))[
        "signerInfo"]
    assert signer["timeStampTokenInfo"]["genTime"]
    site.authority.misbehave("tsa", "reject")
    assert failure(subscriber.signed("signDataWithTimeStampToken", {"data": "x"},
                                     tsaUrl=url)) == 119

    # The authority's certificate is validated as a signer's: once revoked, its tokens are refused.
    token, _ = stamp_of(der(signed["signedData"]))
    [authority] = signed_data_of(token)["certificates"]
    site.authority.revoke(encoder.encode(authority["certificate"]))
    site.authority.publish_lists()
    assert failure(subscriber.signed("signDataWithTimeStampToken", {"data": "x"},
                                     tsaUrl=url)) == 120


def der_sequence(body):
    size = len(body).to_bytes(max(1, (len(body).bit_length() + 7) // 8), "big")
    return b"\x30" + (size if len(body) < 0x80 else bytes([0x80 | len(size)]) + size) + body


class ResigningAuthority:
    """A time-stamp server of the test's own: the practice authority stamps, and this one signs the
    token's TSTInfo anew, with the certificate and key in the given PEM files."""

    def __init__(self, upstream, certificate, key):
        def answer(query):
            request = urllib.request.Request(
                upstream, query, {"Content-Type": "application/timestamp-query"})
            with urllib.request.urlopen(request, timeout=60) as reply:
                response, _ = decoder.decode(reply.read(), asn1Spec=rfc3161.TimeStampResp())
            info = signed_data_of(encoder.encode(response["timeStampToken"]))["encapContentInfo"]
            token = openssl("cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-md",
                            "sha256", "-econtent_type", "1.2.840.113549.1.9.16.1.4", "-signer",
                            str(certificate), "-inkey", str(key), data=bytes(info["eContent"]))
            return der_sequence(encoder.encode(response["status"]) + token)

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = answer(self.rfile.read(int(self.headers["Content-Length"])))
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_port}/TSAReq"

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exception):
        self.server.shutdown()
        self.server.server_close()


def test_only_the_named_authoritys_valid_time_stamping_certificate_signs_a_token(
        subscriber, site, home):
    upstream = site.authority.describe()["http_url"] + "/TSAReq"
    named = "cn=PracticeTSA,ou=service,o=Quillmark,c=KR"
    # The practice authority's key, certified by its CA under the name that the tokens give or
    # another, for time-stamping or for signing.
    for subject, usage, code in [(named, "tsa", 0), (named, "sign", 120),
                                 ("cn=OtherTSA,ou=service,o=Quillmark,c=KR", "tsa", 120)]:
        issued = site.authority.issue(subject, usage=usage)
        (home / "issued.key").write_bytes(openssl("pkey", "-inform", "DER", data=issued["key"]))
        certificate = certificate_pem(base64.b64encode(issued["certificate"]), home, "issued.pem")
        with ResigningAuthority(upstream, certificate, home / "issued.key") as stand_in:
            reply = subscriber.signed("signDataWithTimeStampToken", {"data": "x"},
                                      tsaUrl=stand_in.url)
        assert reply["data"]["code"] == code, (subject, usage, reply)

    # A certificate of its own, for time-stamping and under the name, but of no trusted CA.
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
            "/C=KR/O=Quillmark/OU=service/CN=PracticeTSA", "-keyout", str(home / "made.key"),
            "-out", str(home / "made.pem"), "-addext", "extendedKeyUsage=critical,timeStamping",
            "-addext", "keyUsage=critical,digitalSignature,nonRepudiation")
    with ResigningAuthority(upstream, home / "made.pem", home / "made.key") as stand_in:
        assert failure(subscriber.signed("signDataWithTimeStampToken", {"data": "x"},
                                         tsaUrl=stand_in.url)) == 120


def test_a_verified_signature_shows_no_time_stamp_of_an_authority_that_nobody_trusts(
        subscriber, site, home):
    url = site.authority.describe()["http_url"] + "/TSAReq"
    signed = success(subscriber.signed("signDataWithTimeStampToken", {"data": "x"}, tsaUrl=url))
    outer, _ = decoder.decode(der(signed["signedData"]), asn1Spec=rfc5652.ContentInfo())
    message, _ = decoder.decode(outer["content"], asn1Spec=rfc5652.SignedData())
    token, _ = stamp_of(der(signed["signedData"]))
    info, _ = decoder.decode(bytes(signed_data_of(token)["encapContentInfo"]["eContent"]),
                             asn1Spec=rfc3161.TSTInfo())
    info["genTime"] = useful.GeneralizedTime("20200102030405Z")
    # Its own certificate, for time-stamping and under the authority's name, signs the backdated
    # token; the signature it stamps, and the signer's, are unchanged.
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
            "/C=KR/O=Quillmark/OU=service/CN=PracticeTSA", "-keyout", str(home / "made.key"),
            "-out", str(home / "made.pem"), "-addext", "extendedKeyUsage=critical,timeStamping",
            "-addext", "keyUsage=critical,digitalSignature,nonRepudiation")
    forged = openssl("cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
                     "-econtent_type", "1.2.840.113549.1.9.16.1.4", "-signer",
                     str(home / "made.pem"), "-inkey", str(home / "made.key"),
                     data=encoder.encode(info))
    message["signerInfos"][0]["unsignedAttrs"][0]["attrValues"][0] = univ.Any(forged)
    outer["content"] = univ.Any(encoder.encode(message))
    restamped = base64.b64encode(encoder.encode(outer)).decode()
    # Anyone may add such an unsigned attribute: the signature still holds, and shows no stamp.
    unstamped = {"serverDN": "", "genTime": "", "serialNumber": ""}
    [signer] = success(subscriber.call("verifySignedData", {"data": restamped}))["signerInfo"]
    assert signer["timeStampTokenInfo"] == unstamped
    both = success(subscriber.signed("addSignInSignedData", {"signedData": restamped}))
    first, second = success(subscriber.call("verifySignedData", {"data": both["signedData"]}))[
        "signerInfo"]
    assert first["timeStampTokenInfo"] == second["timeStampTokenInfo"] == unstamped


def test_a_carried_token_that_does_not_stamp_its_signature_leaves_it_valid_unstamped(
        subscriber, site):
    url = site.authority.describe()["http_url"] + "/TSAReq"
    signed = success(subscriber.signed("signDataWithTimeStampToken", {"data": "x"}, tsaUrl=url))
    outer, _ = decoder.decode(der(signed["signedData"]), asn1Spec=rfc5652.ContentInfo())
    message, _ = decoder.decode(outer["content"], asn1Spec=rfc5652.SignedData())
    token, _ = stamp_of(der(signed["signedData"]))

    def token_with(change):
        token_outer, _ = decoder.decode(token, asn1Spec=rfc5652.ContentInfo())
        token_data = signed_data_of(token)
        change(token_data)
        token_outer["content"] = univ.Any(encoder.encode(token_data))
        return encoder.encode(token_outer)

    def break_signature(token_data):
        broken = bytearray(bytes(token_data["signerInfos"][0]["signature"]))
        broken[-1] ^= 1
        token_data["signerInfos"][0]["signature"] = bytes(broken)

    def drop_certificates(token_data):
        token_data.setComponentByName("certificates", univ.noValue)

    # The authority's own token for another signature, as anyone may copy from another message.
    other = success(subscriber.signed("signDataWithTimeStampToken", {"data": "y"}, tsaUrl=url))
    copied, _ = stamp_of(der(other["signedData"]))
    carried = {"broken signature": token_with(break_signature),
               "stamps another signature": copied,
               "without its certificate": token_with(drop_certificates)}
    with pytest.raises(subprocess.CalledProcessError):
        openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                data=carried["broken signature"])
    unstamped = {"serverDN": "", "genTime": "", "serialNumber": ""}
    for name, carried_token in carried.items():
        message["signerInfos"][0]["unsignedAttrs"][0]["attrValues"][0] = univ.Any(carried_token)
        outer["content"] = univ.Any(encoder.encode(message))
        restamped = encoder.encode(outer)
        # The signer's own signature still holds, as openssl finds.
        assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                       data=restamped) == b"x", name
        text = base64.b64encode(restamped).decode()
        reply = subscriber.call("verifySignedData", {"data": text})
        [signer] = success(reply)["signerInfo"]
        assert signer["subjectDN"] == subscriber.dn, name
        assert signer["timeStampTokenInfo"] == unstamped, name
        both = success(subscriber.signed("addSignInSignedData", {"signedData": text}))
        assert len(success(subscriber.call("verifySignedData", {"data": both["signedData"]}))[
            "signerInfo"]) == 2, name


def test_directory_login_data_and_bidding_use_the_servers_certificate(subscriber, site):
    url = site.authority.describe()["encryption_certificate_url"]
    server = success(subscriber.call("getDataFromLDAP", {"url": url, "dataType": 3}))
    assert b"PracticeEncryption" in openssl("x509", "-inform", "DER", "-noout", "-subject",
                                            data=der(server))
    assert failure(subscriber.call("getDataFromLDAP", {"url": "http://x/y", "dataType": 3})) == 122

    login = success(subscriber.signed("loginData", {
        "sessionId": "session-1", "ssn": IDENTITY_NUMBER, "userInfo": "user"},
        loginDataKmCert=server))
    printed = openssl("cms", "-cmsout", "-print", "-inform", "DER", data=der(login["loginData"]))
    assert b"envelopedData" in printed

    bids = success(subscriber.signed("makeBiddingData", {"data": [{"data": "price 100"}],
                                                         "kmCertInfo": {"url": url}}))
    outer = openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                    data=der(bids[0]["signedData"]))
    sealed = der(outer.decode())
    assert b"envelopedData" in openssl("cms", "-cmsout", "-print", "-inform", "DER", data=sealed)


def test_the_example_page_signs_verifies_and_seals(screen, example_page, home):
    page = example_page
    page.click("Issue to the hard disk")
    screen.answer("최상위 인증기관 신뢰확인", "<Return>")
    assert page.answer()[0] == "succeeded"

    def answered():
        outcome, text = page.answer()
        assert outcome == "succeeded", text
        return json.loads(text)

    page.click("Sign data")
    screen.answer("인증서 선택", "<Tab>", PASSWORD, "<Return>")
    signed = answered()
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                   data=der(signed["signedData"])).decode("cp949") == page.value("toolkitText")
    page.click("Verify data")
    assert answered()["content"] == page.value("toolkitText")
    page.click("Seal")
    answered()
    # The subject is known now, so the password on the page opens it without a dialog.
    page.click("Open")
    assert answered()["data"] == page.value("toolkitText")
    page.screenshot("toolkit")


def sign_in_the_dialog(subscriber, medium, choose):
    reply = subscriber.page.send(MODULE, "multiSignData", {
        "data": ["first", "second"], "options": {"defaultMediaType": medium}})
    choose()
    signed = success(subscriber.page.result(MODULE, reply["rid"]))
    assert [openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                    data=der(item["signedData"])) for item in signed] == [b"first", b"second"]
    assert {item["certInfo"]["storageType"] for item in signed} == {
        {"SMARTCARD": 2, "PKCS11": 3}[medium]}


def test_a_key_on_a_card_signs(card, screen, site, agent):
    subscriber = Subscriber(screen, site, agent, baseMedia="SMARTCARD", tokenPIN=card.pin)

    def choose():
        screen.answer("PIN 번호를 입력", card.pin, "<Return>")
        screen.answer("인증서 선택", "<Tab>", PASSWORD, "<Return>")
    sign_in_the_dialog(subscriber, "SMARTCARD", choose)


def test_a_key_on_a_token_signs(token, screen, site, agent, home):
    (home / "etc/zevra").mkdir(parents=True, exist_ok=True)
    (home / "etc/zevra/npki_pkcs11.cnf").write_text(
        f"[PKCS#11.Driver]\nDriver=practice\n[practice]\nInfo=Practice\nName={token.driver}\n"
        "Programs=none\nSignatureToken=/absent\n")
    subscriber = Subscriber(screen, site, agent, baseMedia="PKCS11", tokenPIN=token.pin,
                            tokenDriver=str(token.driver))

    def choose():
        screen.type("보안토큰 구동프로그램 선택", "<Return>")
        screen.answer("주의", "<alt+y>")
        screen.answer("인증서 선택", "<Tab>", token.pin, "<Return>")
    sign_in_the_dialog(subscriber, "PKCS11", choose)


def test_the_remaining_commands_through_the_agent(subscriber, files, home):
    signed = success(subscriber.signed("signData", {"data": "twice"}))
    cert, km = signed["certInfo"]["cert"], signed["certInfo"]["kmCert"]
    both = success(subscriber.signed("addSignInSignedData", {"signedData": signed["signedData"]}))
    assert len(success(subscriber.call("verifySignedData", {"data": both["signedData"]}))[
        "signerInfo"]) == 2

    document = files / "a.txt"
    document.write_bytes(b"file content")
    out = files / "a.p7"
    assert success(subscriber.signed("multiSignFile", {"data": [
        {"dataFile": str(document), "signedDataFile": str(out)}]}))[0]["signedFile"] == str(out)
    added = success(subscriber.signed("addSignInSignedFile", {
        "signedDataFile": str(out), "addedSignedDataFile": str(out)}))["signedFile"]
    assert added == str(files / "a (1).p7")
    assert len(success(subscriber.call("verifySignedFile", {"signedDataFile": added}))[
        "signerInfo"]) == 2

    sig = files / "a.sig"
    success(subscriber.signed("makeSigFile", {"contentFilePath": str(document),
                                              "sigFilePath": str(sig)}))
    restored = files / "restored"
    _, read = signed_again_and_read(subscriber, sig, restored)
    assert (read["fileName"], len(read["signerInfo"])) == ("a.txt", 2)
    assert (restored / "a.txt").read_bytes() == b"file content"
    made = success(subscriber.signed("makeSigData", {"content": "YWJj", "fileName": "b.txt"},
                                     requireBase64Encode=False))
    more = success(subscriber.signed("addSignInSigData", {"sigData": made["sigData"]}))
    read = success(subscriber.call("verifySigData", {"sigData": more["sigData"]},
                                   requireBase64Decode=True))
    assert (read["content"], len(read["signerInfo"])) == ("abc", 2)

    sealed, opened = files / "a.env", files / "a.out"
    assert success(subscriber.call("envelopFile", {
        "dataFile": str(document), "envelopedDataFile": str(sealed), "kmCert": km})) == str(sealed)
    success(subscriber.signed("decryptEnvelopedFile", {"envelopedDataFile": str(sealed),
                                                       "dataFile": str(opened)}))
    assert opened.read_bytes() == b"file content"
    key = {"key": base64.b64encode(bytes(24)).decode(), "iv": base64.b64encode(bytes(8)).decode()}
    encrypted = success(subscriber.call("encryptFile", {
        "dataFile": str(document), "encryptedDataFile": str(files / "a.enc"), "key": key}))
    decrypted = success(subscriber.call("decryptFile", {
        "encryptedDataFile": encrypted, "dataFile": str(opened), "key": key}))
    assert decrypted == str(files / "a (1).out")
    assert Path(decrypted).read_bytes() == b"file content"

    assert len(success(subscriber.signed("multiGenerateSignature", {
        "data": [{"dataType": 0, "data": "a"}, {"dataType": 0, "data": "b"}]}))) == 2
    start = success(subscriber.signed("genSignatureStart", {}))
    assert start["certInfo"]["cert"] == cert
    for command in ("genSignatureRun", "genSignatureRunAndClear"):
        assert success(subscriber.call(command, {"dataType": 0, "data": "c"}))["signature"]
    assert failure(subscriber.call("genSignatureRun", {"dataType": 0, "data": "c"})) == 13
    assert success(subscriber.call("genSignatureClear", {})) == []

    keys = success(subscriber.signed("getCertificatesAndKeys", {"data": km}))["data"]
    assert keys["signCert"] == cert and keys["kmCert"] == km
    assert b"envelopedData" in openssl("cms", "-cmsout", "-print", "-inform", "DER",
                                       data=der(keys["signKey"]))
    random = success(subscriber.signed("verifyVID", {"ssn": IDENTITY_NUMBER}))
    assert random["certInfo"]["cert"] == cert
    assert failure(subscriber.call("verifyVID2", {"ssn": IDENTITY_NUMBER, "cert": cert,
                                                  "r": "AAAA"})) == 140
    assert success(subscriber.call("getCertificateProperties", {"cert": cert}))[
        "subjectDN"] == subscriber.dn


def test_a_clear_at_once_ends_the_staged_signature(subscriber):
    # The clear runs on another thread than the queued start and run.
    success(subscriber.signed("genSignatureStart", {}))
    assert success(subscriber.call("genSignatureClear", {})) == []
    assert failure(subscriber.call("genSignatureRun", {"dataType": 0, "data": "c"})) == 13
    success(subscriber.signed("genSignatureStart", {}))
    assert success(subscriber.call("genSignatureRun", {"dataType": 0, "data": "c"}))["signature"]


def tlv(tag, *parts):
    body = b"".join(parts)
    assert len(body) < 128
    return bytes([tag, len(body)]) + body


def test_signed_data_without_signers_is_no_verification(subscriber, files):
    data_oid = bytes.fromhex("06092a864886f70d010701")
    signed_oid = bytes.fromhex("06092a864886f70d010702")
    content = tlv(0x30, data_oid, tlv(0xA0, tlv(0x04, b"nobody")))
    signed_data = tlv(0x30, bytes.fromhex("020101"), tlv(0x31), content, tlv(0x31))
    message = tlv(0x30, signed_oid, tlv(0xA0, signed_data))
    assert failure(subscriber.call("verifySignedData",
                                   {"data": base64.b64encode(message).decode()})) == 111
    signed_file = files / "nobody.p7"
    signed_file.write_bytes(message)
    assert failure(subscriber.call("verifySignedFile",
                                   {"signedDataFile": str(signed_file)})) == 111

    # A sig document whose detached signed data has no signer.
    detached = tlv(0x30, signed_oid, tlv(0xA0, tlv(0x30, bytes.fromhex("020101"), tlv(0x31),
                                                   tlv(0x30, data_oid), tlv(0x31))))
    document = (detached + encoder.encode(char.UTF8String("a.txt"))
                + encoder.encode(useful.UTCTime("240102030405Z"))
                + encoder.encode(univ.OctetString(b"nobody")))
    assert failure(subscriber.call("verifySigData",
                                   {"sigData": base64.b64encode(document).decode()})) == 111
    sig_file = files / "nobody.sig"
    sig_file.write_bytes(document)
    assert failure(subscriber.call("verifySigFile", {"sigFilePath": str(sig_file)})) == 111


def test_a_list_asks_for_the_key_once_and_signs_each_item(subscriber):
    signed = success(subscriber.signed("multiSignData", {"data": ["one", "two", "three"]}))
    assert [openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify",
                    data=der(item["signedData"])) for item in signed] == [b"one", b"two", b"three"]


def test_wrong_password_signs_nothing(subscriber):
    reply = subscriber.call("signData", {"data": "x"}, subjectDN=subscriber.dn, password="wrong")
    assert failure(reply) == 11


def key_file_with_prf_named(key_file, prf):
    """The PBES2 key file with its PBKDF2 pseudo-random function written out under `prf`."""
    info, _ = decoder.decode(key_file, asn1Spec=rfc5208.EncryptedPrivateKeyInfo())
    scheme, _ = decoder.decode(info["encryptionAlgorithm"]["parameters"],
                               asn1Spec=rfc8018.PBES2_params())
    kdf, _ = decoder.decode(scheme["keyDerivationFunc"]["parameters"],
                            asn1Spec=rfc8018.PBKDF2_params())
    length = encoder.encode(kdf["keyLength"]) if kdf["keyLength"].isValue else b""
    named = der_sequence(encoder.encode(univ.ObjectIdentifier(prf)) + encoder.encode(univ.Null("")))
    scheme["keyDerivationFunc"]["parameters"] = univ.Any(der_sequence(
        encoder.encode(kdf["salt"]["specified"]) + encoder.encode(kdf["iterationCount"]) + length +
        named))
    info["encryptionAlgorithm"]["parameters"] = univ.Any(encoder.encode(scheme))
    return encoder.encode(info)


def counted_wrong_tries():
    folder = data_folder() / "wrong-passwords"
    if not folder.is_dir():
        return 0
    return sum(int(file.read_text().split()[0]) for file in folder.iterdir())


def test_a_key_file_under_a_cipher_not_offered_is_not_read_and_no_wrong_password(
        subscriber, home):
    [key_file] = (home / "home/NPKI").rglob("signPri.key")
    ours = key_file.read_bytes()
    plain = openssl("pkcs8", "-inform", "DER", "-passin", f"pass:{PASSWORD}", *LEGACY, data=ours)
    aes = openssl("pkcs8", "-topk8", "-v2", "aes256", "-outform", "DER", "-passout",
                  f"pass:{PASSWORD}", data=plain)
    des = openssl("pkcs8", "-topk8", "-v2", "des3", "-v2prf", "hmacWithSHA1", "-outform", "DER",
                  "-passout", f"pass:{PASSWORD}", data=plain)
    written_out = key_file_with_prf_named(des, "1.2.840.113549.2.7")
    assert failure(subscriber.call("signData", {"data": "x"}, subjectDN=subscriber.dn,
                                   password="wrong")) == 11
    assert counted_wrong_tries() == 1
    for name, form in (("AES-256", aes), ("HMAC-SHA-1 named", written_out)):
        # openssl opens each with the right password.
        assert openssl("pkcs8", "-inform", "DER", "-passin", f"pass:{PASSWORD}",
                       data=form) == plain, name
        key_file.write_bytes(form)
        for password in (PASSWORD, "wrong"):
            reply = subscriber.call("signData", {"data": "x"}, subjectDN=subscriber.dn,
                                    password=password)
            assert failure(reply) == 20, (name, reply)
            assert "암호 또는 PIN" not in reply["data"]["errorMessage"], (name, reply)
        assert counted_wrong_tries() == 1, name
    key_file.write_bytes(ours)
    success(subscriber.signed("signData", {"data": "x"}))
    assert counted_wrong_tries() == 0


def test_identity_number_is_checked_before_signing(subscriber):
    assert failure(subscriber.signed("signData", {"data": "x"}, ssn="0000000000000")) == 140
    assert success(subscriber.signed("signData", {"data": "x"}, ssn=IDENTITY_NUMBER))
    assert success(subscriber.signed("verifyVID", {"ssn": IDENTITY_NUMBER}))["result"] is True


def test_envelopes_open_with_the_key_and_openssl_reads_them(subscriber, home):
    own = success(subscriber.signed("getCertificateProperties", {}))
    kinds = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]
    recipient = kinds["kmCert"]
    for cipher in ("SEED-CBC", "3DES-CBC"):
        sealed = success(subscriber.call("envelopData", {"data": SECRET_TEXT, "kmCert": recipient},
                                         encrpytionAlgorithm=cipher))
        opened = success(subscriber.signed("decryptEnvelopedData", {"envelopedData": sealed}))
        assert opened["data"] == SECRET_TEXT
        assert opened["keyInfo"]["algorithm"] == cipher
    assert own["subjectDN"] == subscriber.dn

    # openssl seals for our certificate, and we open it.
    pem = certificate_pem(recipient, home, "km.pem")
    theirs = openssl("cms", "-encrypt", "-binary", "-outform", "DER", "-des3", str(pem),
                     data=b"sealed by openssl")
    opened = success(subscriber.signed("decryptEnvelopedData",
                                       {"envelopedData": base64.b64encode(theirs).decode()}))
    assert opened["data"] == "sealed by openssl"


def test_symmetric_encryption_matches_openssl_enc(subscriber):
    key, iv = os.urandom(16), os.urandom(16)
    given = {"key": base64.b64encode(key).decode(), "iv": base64.b64encode(iv).decode()}
    sealed = success(subscriber.call("encryptData", {"data": "plain text", "key": given},
                                     encrpytionAlgorithm="SEED-CBC"))
    assert openssl("enc", "-d", "-seed-cbc", "-provider", "legacy", "-provider", "default",
                   "-K", key.hex(), "-iv", iv.hex(), data=der(sealed)) == b"plain text"
    theirs = openssl("enc", "-seed-cbc", "-provider", "legacy", "-provider", "default",
                     "-K", key.hex(), "-iv", iv.hex(), data=b"their text")
    assert success(subscriber.call("decryptData", {"data": base64.b64encode(theirs).decode(),
                                                   "key": given},
                                   encrpytionAlgorithm="SEED-CBC")) == "their text"

    # The stream modes are not padded; lengths below, at and beyond a block.
    for cipher, theirs_name, key_size, block in (("SEED", "seed", 16, 16),
                                                 ("3DES", "des-ede3", 24, 8)):
        key, iv = os.urandom(key_size), os.urandom(block)
        given = {"key": base64.b64encode(key).decode(), "iv": base64.b64encode(iv).decode()}
        legacy = ["-provider", "legacy", "-provider", "default"] if cipher == "SEED" else []
        for mode in ("CFB", "OFB"):
            for text in ("abc", "x" * block, "길이가 블록보다 긴 평문 " * 3):
                plain = text.encode("cp949")
                arguments = ["enc", f"-{theirs_name}-{mode.lower()}", *legacy, "-K", key.hex(),
                             "-iv", iv.hex()]
                sealed = success(subscriber.call("encryptData", {"data": text, "key": given},
                                                 encrpytionAlgorithm=f"{cipher}-{mode}"))
                assert der(sealed) == openssl(*arguments, data=plain), (cipher, mode, text)
                theirs = base64.b64encode(
                    openssl(*arguments, data=text[::-1].encode("cp949"))).decode()
                assert success(subscriber.call("decryptData", {"data": theirs, "key": given},
                                               encrpytionAlgorithm=f"{cipher}-{mode}")) == \
                    text[::-1], (cipher, mode, text)

    # A text gives its key and IV by SHA-512.
    material = hashlib.sha512(b"passphrase").digest()
    sealed = success(subscriber.call("encryptData", {"data": "abc", "key": "passphrase"},
                                     encrpytionAlgorithm="3DES-CBC"))
    assert openssl("enc", "-d", "-des-ede3-cbc", "-K", material[:24].hex(), "-iv",
                   material[24:32].hex(), data=der(sealed)) == b"abc"


def test_hashes_and_codings(subscriber, files):
    for name, algorithm in (("SHA256", "sha256"), ("sha1", "sha1"), ("SHA512", "sha512"),
                            ("MD5", "md5")):
        digest = success(subscriber.call("hashData", {"algorithm": name, "data": "abc"}))
        assert der(digest) == hashlib.new(algorithm, b"abc").digest()
    data = files / "data.bin"
    data.write_bytes(os.urandom(3 << 20))
    digest = success(subscriber.call("hashFile", {"algorithm": "SHA256", "dataFile": str(data)}))
    assert der(digest).hex() in openssl("dgst", "-sha256", str(data)).decode()
    assert success(subscriber.call("base64EncodeData", {"data": "abc"})) == "YWJj"
    assert success(subscriber.call("base64DecodeData", {"data": "YWJj"})) == "abc"
    assert len(der(success(subscriber.call("generateRandomNumber", {"length": 20})))) == 20


def test_files_are_signed_beside_themselves_and_only_where_pages_write(subscriber, files, home):
    document = files / "contract.txt"
    document.write_bytes(b"contract body")
    signed = success(subscriber.signed("signFile", {"dataFile": str(document),
                                                    "signedDataFile": str(document)}))
    assert signed["signedFile"] == str(files / "contract (1).txt")
    assert document.read_bytes() == b"contract body"
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify", "-in",
                   signed["signedFile"]) == b"contract body"
    # Definite-length DER throughout: decoded and encoded again, it is the same bytes.
    written = Path(signed["signedFile"]).read_bytes()
    assert encoder.encode(decoder.decode(written, asn1Spec=rfc5652.ContentInfo())[0]) == written
    out = files / "content.txt"
    verified = success(subscriber.call("verifySignedFile", {
        "signedDataFile": signed["signedFile"], "dataFile": str(out)}))
    assert out.read_bytes() == b"contract body" and verified["signerInfo"]

    for forbidden in (home / "home/.bashrc", home / "home/NPKI/x", files / ".hidden/x"):
        assert failure(subscriber.call("hashFile", {"algorithm": "SHA256",
                                                    "dataFile": str(forbidden)})) == 30


def signed_again_and_read(subscriber, sig, folder):
    """The sig file signed once more in its place, and what reading it into a new folder answers."""
    again = success(subscriber.signed("addSignInSigFile", {"sigFilePath": str(sig),
                                                           "newSigFilePath": str(sig)}))["sigFile"]
    folder.mkdir()
    read = success(subscriber.call("verifySigFile", {"sigFilePath": again,
                                                     "contentFolderPath": str(folder)}))
    return again, read


def test_sig_documents_keep_the_base_name_only(subscriber, files):
    made = success(subscriber.signed("makeSigData", {
        "content": "내용", "fileName": "../../evil/report.txt",
        "lastModificationTime": "2024-01-02 03:04:05"}))
    verified = success(subscriber.call("verifySigData", {"sigData": made["sigData"],
                                                         "contentFolderPath": str(files)}))
    assert (verified["fileName"], verified["content"]) == ("report.txt", "내용")
    assert (files / "report.txt").read_bytes() == "내용".encode("cp949")


def test_a_foreign_sig_document_is_read_and_signed_under_its_base_name(subscriber, files, home):
    cert, key = another_signer(home)
    content = b"foreign content"
    detached = openssl("cms", "-sign", "-binary", "-outform", "DER", "-signer", str(cert),
                       "-inkey", str(key), data=content)
    document = base64.b64encode(
        detached + encoder.encode(char.UTF8String("../../outside/evil.txt"))
        + encoder.encode(useful.UTCTime("240102030405Z"))
        + encoder.encode(univ.OctetString(content))).decode()
    read = success(subscriber.call("verifySigData", {"sigData": document,
                                                     "contentFolderPath": str(files)}))
    assert read["fileName"] == "evil.txt" and read["content"] == "foreign content"
    assert [path.name for path in files.iterdir()] == ["evil.txt"]
    more = success(subscriber.signed("addSignInSigData", {"sigData": document}))
    read = success(subscriber.call("verifySigData", {"sigData": more["sigData"]}))
    assert (read["fileName"], len(read["signerInfo"])) == ("evil.txt", 2)


def test_generated_signatures_verify_with_openssl(subscriber, home):
    result = success(subscriber.signed("generateSignature", {"dataType": 0, "data": "abc"}))
    pem = certificate_pem(result["certInfo"]["cert"], home, "sign.pem")
    key = openssl("x509", "-pubkey", "-noout", "-in", str(pem))
    (home / "sign.pub").write_bytes(key)
    (home / "sig.bin").write_bytes(der(result["signature"]))
    assert b"Verified OK" in openssl("dgst", "-sha256", "-verify", str(home / "sign.pub"),
                                     "-signature", str(home / "sig.bin"), data=b"abc")
    assert success(subscriber.call("verifySignature", {
        "dataType": 0, "data": "abc", "signature": result["signature"],
        "cert": result["certInfo"]["cert"]}))["result"] is True
    assert failure(subscriber.call("verifySignature", {
        "dataType": 0, "data": "abd", "signature": result["signature"],
        "cert": result["certInfo"]["cert"]})) == 113
    # A right ECDSA signature of a peer is not offered, rather than wrong.
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-subj", "/CN=ec", "-keyout", str(home / "ec.key"), "-out", str(home / "ec.pem"))
    signature = openssl("dgst", "-sha256", "-sign", str(home / "ec.key"), data=b"abc")
    ec_cert = openssl("x509", "-outform", "DER", "-in", str(home / "ec.pem"))
    assert failure(subscriber.call("verifySignature", {
        "dataType": 0, "data": "abc", "signature": base64.b64encode(signature).decode(),
        "cert": base64.b64encode(ec_cert).decode()})) == 101


def test_no_secret_reaches_the_log_at_level_3(subscriber):
    (data_folder() / "registry.ini").write_text("[Software\\ZEVRA\\TALVE]\nlogLevel=3\n")
    kinds = success(subscriber.signed("signData", {"data": "x"}, ssn=IDENTITY_NUMBER))["certInfo"]
    sealed = success(subscriber.call("envelopData",
                                     {"data": SECRET_TEXT, "kmCert": kinds["kmCert"]}))
    content_key = success(subscriber.signed("decryptEnvelopedData", {"envelopedData": sealed}))[
        "keyInfo"]["key"]
    encrypted = success(subscriber.call("encryptData", {"data": SECRET_TEXT, "key": "passphrase"}))
    assert success(subscriber.call("decryptData", {"data": encrypted, "key": "passphrase"})) == \
        SECRET_TEXT
    log = "".join(file.read_text() for file in data_folder().rglob("jxqx_log.txt"))
    assert "EnvelopData" in log and "DecryptData" in log
    # The default cipher is triple DES, whose key a text gives by SHA-512.
    made_key = base64.b64encode(hashlib.sha512(b"passphrase").digest()[:24]).decode()
    for secret in (PASSWORD, IDENTITY_NUMBER, SECRET_TEXT, "passphrase", content_key, made_key):
        assert secret not in log


def test_no_command_replaces_an_existing_file(subscriber, files):
    secret = files / "secret.txt"
    secret.write_bytes(b"the user's own document")
    document = files / "plain.txt"
    document.write_bytes(b"file content")
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    key = {"key": base64.b64encode(bytes(24)).decode(), "iv": base64.b64encode(bytes(8)).decode()}
    signed = success(subscriber.signed("signFile", {"dataFile": str(document),
                                                    "signedDataFile": str(files / "a.p7")}))
    sig = success(subscriber.signed("makeSigFile", {"contentFilePath": str(document),
                                                    "sigFilePath": str(files / "a.sig")}))
    named = success(subscriber.signed("makeSigData", {"content": "sig content",
                                                      "fileName": "secret.txt"}))["sigData"]
    sealed = success(subscriber.call("envelopFile", {
        "dataFile": str(document), "envelopedDataFile": str(files / "a.env"), "kmCert": km}))
    encrypted = success(subscriber.call("encryptFile", {
        "dataFile": str(document), "encryptedDataFile": str(files / "a.enc"), "key": key}))
    target, folder = str(secret), str(files)
    # Each command aimed at the existing file, and where its answer names the file written.
    rows = [
        ("signFile", True, {"dataFile": str(document), "signedDataFile": target},
         lambda data: data["signedFile"]),
        ("addSignInSignedFile", True, {"signedDataFile": signed["signedFile"],
                                       "addedSignedDataFile": target},
         lambda data: data["signedFile"]),
        ("verifySignedFile", False, {"signedDataFile": signed["signedFile"], "dataFile": target},
         lambda data: data["content"]),
        ("makeSigFile", True, {"contentFilePath": str(document), "sigFilePath": target},
         lambda data: data["sigFile"]),
        ("addSignInSigFile", True, {"sigFilePath": sig["sigFile"], "newSigFilePath": target},
         lambda data: data["sigFile"]),
        ("verifySigData", False, {"sigData": named, "contentFolderPath": folder},
         lambda data: data["contentFile"]),
        ("envelopFile", False, {"dataFile": str(document), "envelopedDataFile": target,
                                "kmCert": km}, lambda data: data),
        ("decryptEnvelopedFile", True, {"envelopedDataFile": sealed, "dataFile": target},
         lambda data: data["dataFile"]),
        ("encryptFile", False, {"dataFile": str(document), "encryptedDataFile": target,
                                "key": key}, lambda data: data),
        ("decryptFile", False, {"encryptedDataFile": encrypted, "dataFile": target, "key": key},
         lambda data: data),
        ("makeBiddingData", True, {"data": [{"dataFile": str(document),
                                             "signedDataFile": target}], "kmCertInfo": km},
         lambda data: data[0]["signedFile"]),
    ]
    written = []
    for command, signs, parameters, answered in rows:
        reply = (subscriber.signed if signs else subscriber.call)(command, parameters)
        written.append(answered(success(reply)))
    assert written == [str(files / f"secret ({number}).txt") for number in range(1, len(rows) + 1)]
    assert secret.read_bytes() == b"the user's own document"
    assert (files / "secret (6).txt").read_bytes() == b"sig content"
    assert (files / "secret (10).txt").read_bytes() == b"file content"
    bid = openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify", "-in", written[-1])
    assert b"envelopedData" in openssl("cms", "-cmsout", "-print", "-inform", "DER", data=bid)


def test_an_output_past_the_file_size_limit_fails_and_leaves_nothing(subscriber, agent, files):
    """A page's command that writes more than the process may is a failure of that command, not the
    end of the agent."""
    document = files / "large.bin"
    document.write_bytes(os.urandom(3 << 20))
    before = sorted(files.iterdir())
    resource.prlimit(agent.process.pid, resource.RLIMIT_FSIZE, (1 << 20, resource.RLIM_INFINITY))
    try:
        assert failure(subscriber.signed("signFile", {
            "dataFile": str(document), "signedDataFile": str(files / "large.p7")})) == 32
    finally:
        resource.prlimit(agent.process.pid, resource.RLIMIT_FSIZE,
                         (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    assert sorted(files.iterdir()) == before
    assert success(subscriber.signed("signFile", {
        "dataFile": str(document), "signedDataFile": str(files / "large.p7")}))["signedFile"]


def peak_kib(process):
    status = Path(f"/proc/{process.pid}/status").read_text()
    return int(re.search(r"VmHWM:\s+(\d+) kB", status).group(1))


# The bench names a file of its own here, and takes the figures that the test prints.
LARGE_FILE = os.environ.get("ZEVRA_LARGE_FILE")
LARGEST_GROWTH_KIB = 64 << 10


def large_file(path, size, marker):
    """Makes the bench's file where it names one, else a sparse file of the size with the marker at
    1 GiB, and answers its size."""
    if LARGE_FILE:
        os.link(LARGE_FILE, path)
    else:
        with path.open("wb") as out:
            out.truncate(size)
            out.seek(1 << 30)
            out.write(marker)
    return path.stat().st_size


def take_large_output(path, size, marker):
    """Checks that what a command made of large_file's file has its size and, where the file is
    ours, its marker at 1 GiB, and removes it."""
    assert path.stat().st_size == size
    if not LARGE_FILE:
        with path.open("rb") as read:
            read.seek(1 << 30)
            assert read.read(len(marker)) == marker
    path.unlink()


def test_a_detached_content_file_is_verified_and_written_out(subscriber, files, home):
    cert, key = another_signer(home)
    content, document = os.urandom((5 << 20) // 2 + 7), files / "content.bin"
    document.write_bytes(content)
    signature = files / "content.p7"
    openssl("cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer", str(cert),
            "-inkey", str(key), "-in", str(document), "-out", str(signature))
    out = files / "content.out"
    verified = success(subscriber.call("verifySignedFile", {
        "signedDataFile": str(signature), "contentFile": str(document), "dataFile": str(out)}))
    assert len(verified["signerInfo"]) == 1 and out.read_bytes() == content
    out.unlink()
    altered = bytearray(content)
    altered[3 << 20 >> 1] ^= 1
    document.write_bytes(altered)
    before = sorted(files.iterdir())
    assert failure(subscriber.call("verifySignedFile", {
        "signedDataFile": str(signature), "contentFile": str(document),
        "dataFile": str(out)})) == 113
    assert sorted(files.iterdir()) == before


def test_a_signer_joins_a_signed_file_and_openssl_reads_both(subscriber, files):
    content, document = os.urandom((5 << 20) // 2 + 7), files / "content.bin"
    document.write_bytes(content)
    signed = success(subscriber.signed("signFile", {
        "dataFile": str(document), "signedDataFile": str(files / "content.p7")}))["signedFile"]
    added = success(subscriber.signed("addSignInSignedFile", {
        "signedDataFile": signed, "addedSignedDataFile": signed}))["signedFile"]
    printed = openssl("cms", "-cmsout", "-print", "-inform", "DER", "-in", added).decode()
    assert printed.count("signatureAlgorithm:") == 2
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify", "-in",
                   added) == content
    assert b"l=inf" not in openssl("asn1parse", "-inform", "DER", "-in", added)


def test_a_file_past_a_gibibyte_is_signed_and_verified_in_bounded_memory(subscriber, agent,
                                                                         files):
    small = files / "small.txt"
    small.write_bytes(b"warm up")
    success(subscriber.signed("signFile", {"dataFile": str(small),
                                           "signedDataFile": str(files / "small.p7")}))
    success(subscriber.call("verifySignedFile", {"signedDataFile": str(files / "small.p7")}))
    at_rest = peak_kib(agent.process)
    document, marker = files / "large.bin", b"middle of the file"
    size = large_file(document, (5 << 30) // 4, marker)
    started = time.perf_counter()
    signed = success(subscriber.signed("signFile", {"dataFile": str(document),
                                                    "signedDataFile": str(files / "large.p7")}))
    signing = time.perf_counter() - started
    # A detached signature of openssl's over the same file, verified with the file.
    cert, key = another_signer(files.parent)
    detached = files / "large.sig.p7"
    openssl("cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer", str(cert),
            "-inkey", str(key), "-in", str(document), "-out", str(detached))
    started = time.perf_counter()
    assert success(subscriber.call("verifySignedFile", {
        "signedDataFile": str(detached), "contentFile": str(document)}))["signerInfo"]
    detached_verifying = time.perf_counter() - started
    detached.unlink()
    document.unlink()
    out = files / "large.out"
    started = time.perf_counter()
    verified = success(subscriber.call("verifySignedFile", {
        "signedDataFile": signed["signedFile"], "dataFile": str(out)}))
    verifying = time.perf_counter() - started
    assert verified["signerInfo"]
    take_large_output(out, size, marker)
    started = time.perf_counter()
    added = success(subscriber.signed("addSignInSignedFile", {
        "signedDataFile": signed["signedFile"], "addedSignedDataFile": str(files / "added.p7")}))
    adding = time.perf_counter() - started
    Path(signed["signedFile"]).unlink()
    assert len(success(subscriber.call("verifySignedFile", {
        "signedDataFile": added["signedFile"]}))["signerInfo"]) == 2
    Path(added["signedFile"]).unlink()
    growth = peak_kib(agent.process) - at_rest
    if LARGE_FILE:
        print(f"\nfigures\tsign={signing}\tverify={verifying}\tgrowth={growth}"
              f"\tdetached={detached_verifying}\tadd={adding}")
    assert growth <= LARGEST_GROWTH_KIB


def test_a_streamed_signed_file_of_openssl_past_a_gibibyte_is_verified_in_bounded_memory(
        subscriber, agent, files):
    cert, key = another_signer(files.parent)
    small = files / "small.txt"
    small.write_bytes(b"warm up")
    signed = files / "small.p7"
    openssl("cms", "-sign", "-stream", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
            "-signer", str(cert), "-inkey", str(key), "-in", str(small), "-out", str(signed))
    success(subscriber.call("verifySignedFile", {"signedDataFile": str(signed)}))
    at_rest = peak_kib(agent.process)
    document, marker = files / "large.bin", b"middle of the file"
    size = large_file(document, (5 << 30) // 4, marker)
    streamed = files / "large.p7"
    openssl("cms", "-sign", "-stream", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
            "-signer", str(cert), "-inkey", str(key), "-in", str(document), "-out", str(streamed))
    document.unlink()
    with streamed.open("rb") as read:
        assert read.read(2) == b"\x30\x80"
    out = files / "large.out"
    verified = success(subscriber.call("verifySignedFile", {
        "signedDataFile": str(streamed), "dataFile": str(out)}))
    assert verified["signerInfo"]
    take_large_output(out, size, marker)
    streamed.unlink()
    assert peak_kib(agent.process) - at_rest <= LARGEST_GROWTH_KIB


LEGACY = ("-provider", "legacy", "-provider", "default")


def key_management_pem(home, folder):
    """The subscriber's key-management key in PEM, for openssl."""
    [key] = (home / "home/NPKI").rglob("kmPri.key")
    pem = folder / "km.key"
    pem.write_bytes(openssl("pkcs8", "-inform", "DER", "-in", str(key), "-passin",
                            f"pass:{PASSWORD}", *LEGACY))
    return pem


def test_enveloped_files_are_read_by_openssl_and_openssls_by_us(subscriber, files, home):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    cert, key = certificate_pem(km, home, "km.pem"), key_management_pem(home, home)
    # Past two chunks, and not a whole number of blocks; a text, so that it can be answered.
    content = os.urandom((5 << 20) // 4 + 3).hex().encode()[:-1]
    document = files / "plain.bin"
    document.write_bytes(content)
    for cipher, peer in (("SEED-CBC", "-seed-cbc"), ("3DES-CBC", "-des3")):
        sealed = Path(success(subscriber.call("envelopFile", {
            "dataFile": str(document), "envelopedDataFile": str(files / "ours.env"),
            "kmCert": km}, encrpytionAlgorithm=cipher)))
        message = sealed.read_bytes()
        assert b"l=inf" not in openssl("asn1parse", "-inform", "DER", "-in", str(sealed))
        assert openssl("cms", "-decrypt", "-binary", "-inform", "DER", "-in", str(sealed),
                       "-recip", str(cert), "-inkey", str(key), *LEGACY) == content, cipher
        # The message that is read whole reads the same bytes.
        opened = success(subscriber.signed("decryptEnvelopedData", {
            "envelopedData": base64.b64encode(message).decode()}))
        assert opened["data"].encode() == content and opened["keyInfo"]["algorithm"] == cipher
        out = files / "ours.out"
        success(subscriber.signed("decryptEnvelopedFile", {"envelopedDataFile": str(sealed),
                                                           "dataFile": str(out)}))
        assert out.read_bytes() == content
        theirs = files / "theirs.env"
        openssl("cms", "-encrypt", "-binary", "-outform", "DER", peer, *LEGACY, "-in",
                str(document), "-out", str(theirs), str(cert))
        opened = success(subscriber.signed("decryptEnvelopedFile", {
            "envelopedDataFile": str(theirs), "dataFile": str(files / "theirs.out")}))
        assert opened["keyInfo"]["algorithm"] == cipher
        assert Path(opened["dataFile"]).read_bytes() == content
        for path in (sealed, out, theirs, Path(opened["dataFile"])):
            path.unlink()


def test_a_cut_or_altered_envelope_opens_to_nothing(subscriber, files, home):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    document = files / "plain.bin"
    document.write_bytes(os.urandom((3 << 20) + 11))
    sealed = Path(success(subscriber.call("envelopFile", {
        "dataFile": str(document), "envelopedDataFile": str(files / "sealed.env"),
        "kmCert": km}, encrpytionAlgorithm="SEED-CBC")))
    message = sealed.read_bytes()
    # In CBC a byte of the block before the last lands on the same byte of the padding, five
    # bytes of 5 here: two of 0x45 at the end make a padding that the content cannot hold.
    altered = bytearray(message)
    altered[-18] ^= 0x40
    altered[-17] ^= 0x40
    # A cipher that the toolkit does not offer.
    aes = openssl("cms", "-encrypt", "-binary", "-outform", "DER", "-aes-128-cbc", "-in",
                  str(document), certificate_pem(km, home, "km.pem"))
    before = sorted(files.iterdir())
    for shown, code in ((message[:-1000], 110), (bytes(altered), 116), (aes, 101)):
        sealed.write_bytes(shown)
        assert failure(subscriber.signed("decryptEnvelopedFile", {
            "envelopedDataFile": str(sealed), "dataFile": str(files / "opened.bin")})) == code
        assert sorted(files.iterdir()) == before


def test_streamed_envelopes_of_openssl_open_and_a_cut_or_altered_one_opens_to_nothing(
        subscriber, files, home):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    cert = certificate_pem(km, home, "km.pem")
    # Past two chunks, and not a whole number of blocks or segments.
    content = os.urandom((5 << 20) // 2 + 3)
    document = files / "plain.bin"
    document.write_bytes(content)
    sealed, out = files / "theirs.env", files / "theirs.out"
    for cipher, peer in (("3DES-CBC", "-des3"), ("SEED-CBC", "-seed-cbc")):
        openssl("cms", "-encrypt", "-stream", "-binary", "-outform", "DER", peer, *LEGACY, "-in",
                str(document), "-out", str(sealed), str(cert))
        assert sealed.read_bytes()[:2] == b"\x30\x80"
        opened = success(subscriber.signed("decryptEnvelopedFile", {
            "envelopedDataFile": str(sealed), "dataFile": str(out)}))
        assert opened["keyInfo"]["algorithm"] == cipher
        assert Path(opened["dataFile"]).read_bytes() == content
        Path(opened["dataFile"]).unlink()
    message = sealed.read_bytes()
    # The ciphertext of SEED is 640 segments of 4,096 bytes and one of its last block, before five
    # ends of contents; the last bytes of the block before it, at the end of the segment before,
    # land on the padding's, thirteen bytes of 13 here: two of 0x4D at the end make a padding that
    # the content cannot hold.
    assert message[-28:-26] == b"\x04\x10" and message[-10:] == bytes(10)
    altered = bytearray(message)
    altered[-30] ^= 0x40
    altered[-29] ^= 0x40
    before = sorted(files.iterdir())
    for shown, code in ((message[:-1000], 110), (bytes(altered), 116)):
        sealed.write_bytes(shown)
        assert failure(subscriber.signed("decryptEnvelopedFile", {
            "envelopedDataFile": str(sealed), "dataFile": str(out)})) == code
        assert sorted(files.iterdir()) == before


def test_an_envelope_of_openssl_whose_padding_is_not_well_formed_opens_to_nothing(
        subscriber, files, home):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    cert, key = certificate_pem(km, home, "km.pem"), key_management_pem(home, home)
    # Three bytes past whole blocks: a padding of five bytes of 5 under triple DES, of thirteen
    # of 13 under SEED.
    content = b"0123456789abcdef" * 4 + b"end"
    document, sealed, out = files / "plain.txt", files / "sealed.env", files / "opened.txt"
    document.write_bytes(content)
    for (cipher, peer, block), streamed in itertools.product(
            (("3DES-CBC", "-des3", 8), ("SEED-CBC", "-seed-cbc", 16)), (False, True)):
        openssl("cms", "-encrypt", *(["-stream"] if streamed else []), "-binary", "-outform",
                "DER", peer, *LEGACY, "-in", str(document), "-out", str(sealed), str(cert))
        message = sealed.read_bytes()
        padding = block - len(content) % block
        # A streamed file ends in a segment of the last block and five ends of contents.
        end = len(message)
        if streamed:
            assert message[-10:] == bytes(10) and message[-12 - block:-10 - block] == \
                bytes([4, block])
            end -= 12 + block
        else:
            end -= block
        # In CBC a byte of the block before the last lands on the same byte of the padding.
        for shown, place, value in (("well formed", 1, padding), ("last byte 0", 1, 0),
                                    ("last byte past the block", 1, block + 1),
                                    ("last byte changed", 1, padding - 1),
                                    ("a byte before the last changed", 2, padding ^ 0x40)):
            case = f"{cipher} {'streamed' if streamed else 'DER'}, {shown}"
            altered = bytearray(message)
            altered[end - place] ^= padding ^ value
            sealed.write_bytes(altered)
            peer_read = subprocess.run(
                ["openssl", "cms", "-decrypt", "-binary", "-inform", "DER", "-in", str(sealed),
                 "-recip", str(cert), "-inkey", str(key), *LEGACY], capture_output=True)
            whole = subscriber.signed("decryptEnvelopedData",
                                      {"envelopedData": base64.b64encode(altered).decode()})
            chunked = subscriber.signed("decryptEnvelopedFile", {
                "envelopedDataFile": str(sealed), "dataFile": str(out)})
            if value == padding:
                assert peer_read.stdout == content, case
                assert success(whole)["data"].encode() == content, case
                assert Path(success(chunked)["dataFile"]).read_bytes() == content, case
                Path(success(chunked)["dataFile"]).unlink()
                continue
            assert peer_read.returncode != 0 and b"bad decrypt" in peer_read.stderr, case
            assert failure(whole) == 116, case
            assert failure(chunked) == 116, case
            assert not out.exists(), case


def test_a_streamed_envelope_of_openssl_past_a_gibibyte_opens_in_bounded_memory(
        subscriber, agent, files, home):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    cert = certificate_pem(km, home, "km.pem")
    small = files / "small.txt"
    small.write_bytes(b"warm up")
    sealed, out = files / "large.env", files / "large.out"
    openssl("cms", "-encrypt", "-stream", "-binary", "-outform", "DER", "-seed-cbc", *LEGACY,
            "-in", str(small), "-out", str(sealed), str(cert))
    success(subscriber.signed("decryptEnvelopedFile", {"envelopedDataFile": str(sealed),
                                                       "dataFile": str(files / "small.out")}))
    if LARGE_FILE:
        subscriber.page.connection.sock.settimeout(1800)
    at_rest = peak_kib(agent.process)
    document, marker = files / "large.bin", b"middle of the file"
    size = large_file(document, (5 << 30) // 4 + 3, marker)
    openssl("cms", "-encrypt", "-stream", "-binary", "-outform", "DER", "-seed-cbc", *LEGACY,
            "-in", str(document), "-out", str(sealed), str(cert))
    document.unlink()
    success(subscriber.signed("decryptEnvelopedFile", {"envelopedDataFile": str(sealed),
                                                       "dataFile": str(out)}))
    sealed.unlink()
    take_large_output(out, size, marker)
    assert peak_kib(agent.process) - at_rest <= LARGEST_GROWTH_KIB


def test_a_file_past_a_gibibyte_is_enveloped_and_opened_in_bounded_memory(subscriber, agent,
                                                                          files):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    small = files / "small.txt"
    small.write_bytes(b"warm up")

    def seal(path, out):
        return success(subscriber.call("envelopFile", {
            "dataFile": str(path), "envelopedDataFile": str(out), "kmCert": km},
            encrpytionAlgorithm="SEED-CBC"))

    def unseal(path, out):
        return success(subscriber.signed("decryptEnvelopedFile", {
            "envelopedDataFile": str(path), "dataFile": str(out)}))

    unseal(seal(small, files / "small.env"), files / "small.out")
    if LARGE_FILE:
        # The bench's file takes minutes to seal, and the command is answered when it is done.
        subscriber.page.connection.sock.settimeout(1800)
    at_rest = peak_kib(agent.process)
    document, marker = files / "large.bin", b"middle of the file"
    size = large_file(document, (5 << 30) // 4 + 3, marker)
    started = time.perf_counter()
    sealed = Path(seal(document, files / "large.env"))
    sealing = time.perf_counter() - started
    document.unlink()
    out = files / "large.out"
    started = time.perf_counter()
    unseal(sealed, out)
    opening = time.perf_counter() - started
    sealed.unlink()
    take_large_output(out, size, marker)
    growth = peak_kib(agent.process) - at_rest
    if LARGE_FILE:
        print(f"\nfigures\tenvelop={sealing}\topen={opening}\tgrowth={growth}")
    assert growth <= LARGEST_GROWTH_KIB


def sig_parts(stored):
    """The SignedData, file name, time and content of a stored sig document: four DER elements
    one after the other, split by their own lengths, so that no decoder's reading of a SignedData
    without its type stands in the way."""
    parts = []
    while stored:
        head, length = 2, stored[1]
        if length & 0x80:
            head += length & 0x7F
            length = int.from_bytes(stored[2:head], "big")
        parts.append(stored[:head + length])
        stored = stored[head + length:]
    info, name, when, content = parts
    return (info, str(decoder.decode(name, asn1Spec=char.UTF8String())[0]),
            decoder.decode(when, asn1Spec=useful.UTCTime())[0],
            bytes(decoder.decode(content, asn1Spec=univ.OctetString())[0]))


def test_sig_files_are_made_signed_again_and_read_in_chunks(subscriber, files, home):
    content, document = os.urandom((5 << 20) // 2 + 9), files / "report.bin"
    document.write_bytes(content)
    sig = Path(success(subscriber.signed("makeSigFile", {
        "contentFilePath": str(document), "sigFilePath": str(files / "report.sig")}))["sigFile"])
    signed_data, name, _, carried = sig_parts(sig.read_bytes())
    assert (name, carried) == ("report.bin", content)
    (home / "detached.p7").write_bytes(signed_data)
    openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify", "-in",
            str(home / "detached.p7"), "-content", str(document))
    # The document that is read whole reads the same.
    whole = success(subscriber.call("verifySigData", {
        "sigData": base64.b64encode(sig.read_bytes()).decode()}))
    assert whole["fileName"] == "report.bin" and len(whole["signerInfo"]) == 1
    restored = files / "restored"
    again, read = signed_again_and_read(subscriber, sig, restored)
    assert (read["fileName"], len(read["signerInfo"])) == ("report.bin", 2)
    assert (restored / "report.bin").read_bytes() == content
    assert sig_parts(Path(again).read_bytes())[3] == content

    # A document of openssl's, with a content changed by a byte after it was signed.
    cert, key = another_signer(home)
    detached = openssl("cms", "-sign", "-binary", "-outform", "DER", "-signer", str(cert),
                       "-inkey", str(key), "-in", str(document))
    foreign = files / "foreign.sig"
    foreign.write_bytes(detached + encoder.encode(char.UTF8String("../evil.bin"))
                        + encoder.encode(useful.UTCTime("240102030405Z"))
                        + encoder.encode(univ.OctetString(content)))
    read = success(subscriber.call("verifySigFile", {"sigFilePath": str(foreign),
                                                     "contentFolderPath": str(restored)}))
    assert read["fileName"] == "evil.bin" and (restored / "evil.bin").read_bytes() == content
    altered = bytearray(foreign.read_bytes())
    altered[-1] ^= 1
    foreign.write_bytes(altered)
    before = sorted(restored.iterdir())
    assert failure(subscriber.call("verifySigFile", {"sigFilePath": str(foreign),
                                                     "contentFolderPath": str(restored)})) == 113
    assert sorted(restored.iterdir()) == before


def test_a_sig_file_past_a_gibibyte_is_made_and_signed_again_in_bounded_memory(subscriber, agent,
                                                                               files):
    small = files / "small.txt"
    small.write_bytes(b"warm up")
    warm = success(subscriber.signed("makeSigFile", {
        "contentFilePath": str(small), "sigFilePath": str(files / "small.sig")}))["sigFile"]
    success(subscriber.signed("addSignInSigFile", {"sigFilePath": warm,
                                                   "newSigFilePath": warm}))
    at_rest = peak_kib(agent.process)
    document, marker = files / "large.bin", b"middle of the file"
    with document.open("wb") as out:
        out.truncate((5 << 30) // 4)
        out.seek(1 << 30)
        out.write(marker)
    sig = success(subscriber.signed("makeSigFile", {
        "contentFilePath": str(document), "sigFilePath": str(files / "large.sig")}))["sigFile"]
    document.unlink()
    again = success(subscriber.signed("addSignInSigFile", {"sigFilePath": sig,
                                                           "newSigFilePath": sig}))["sigFile"]
    Path(sig).unlink()
    sig = again
    with open(sig, "rb") as read:
        read.seek(-(1 << 28), os.SEEK_END)
        assert read.read(len(marker)) == marker
    # Its content is answered too, and so read only within the limit of a whole file.
    restored = files / "restored"
    restored.mkdir()
    assert failure(subscriber.call("verifySigFile", {"sigFilePath": sig,
                                                     "contentFolderPath": str(restored)})) == 31
    assert not list(restored.iterdir())
    Path(sig).unlink()
    assert peak_kib(agent.process) - at_rest <= LARGEST_GROWTH_KIB


CHUNK = 1 << 20


@pytest.mark.parametrize("size", [1, CHUNK - 1, CHUNK, CHUNK + 1, 2 * CHUNK])
def test_files_at_the_chunk_edges_sign_seal_and_read_back(subscriber, files, home, size):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    cert, key = certificate_pem(km, home, "km.pem"), key_management_pem(home, home)
    content, document = os.urandom(size), files / "edge.bin"
    document.write_bytes(content)
    signed = success(subscriber.signed("signFile", {
        "dataFile": str(document), "signedDataFile": str(files / "edge.p7")}))["signedFile"]
    assert openssl("cms", "-verify", "-binary", "-inform", "DER", "-noverify", "-in",
                   signed) == content
    out = files / "edge.out"
    assert success(subscriber.call("verifySignedFile", {
        "signedDataFile": signed, "dataFile": str(out)}))["signerInfo"]
    assert out.read_bytes() == content
    out.unlink()
    # Plaintext one byte short of a chunk pads to a whole chunk of ciphertext.
    sealed = success(subscriber.call("envelopFile", {
        "dataFile": str(document), "envelopedDataFile": str(files / "edge.env"), "kmCert": km},
        encrpytionAlgorithm="SEED-CBC"))
    assert openssl("cms", "-decrypt", "-binary", "-inform", "DER", "-in", sealed, "-recip",
                   str(cert), "-inkey", str(key), *LEGACY) == content
    opened = success(subscriber.signed("decryptEnvelopedFile", {
        "envelopedDataFile": sealed, "dataFile": str(out)}))
    assert Path(opened["dataFile"]).read_bytes() == content


def test_a_file_that_changes_while_it_is_read_is_refused_and_leaves_nothing(subscriber, files):
    km = success(subscriber.signed("signData", {"data": "x"}))["certInfo"]["kmCert"]
    document = files / "changing.bin"
    rows = (
        (subscriber.signed, "signFile", {"dataFile": str(document),
                                         "signedDataFile": str(files / "out.p7")}),
        (subscriber.signed, "makeSigFile", {"contentFilePath": str(document),
                                            "sigFilePath": str(files / "out.sig")}),
        (subscriber.call, "envelopFile", {"dataFile": str(document),
                                          "envelopedDataFile": str(files / "out.env"),
                                          "kmCert": km}),
    )

    def grow(out):
        out.seek(0, os.SEEK_END)
        out.write(b"appended while read")

    def cut(out):
        out.truncate(1 << 20)

    for change in (grow, cut):
        for send, command, parameters in rows:
            with document.open("wb") as out:
                out.truncate(768 << 20)
            before = sorted(files.iterdir())

            def later():
                time.sleep(0.3)
                with document.open("r+b") as out:
                    change(out)

            writer = threading.Thread(target=later)
            writer.start()
            reply = send(command, parameters)
            writer.join()
            assert failure(reply) == 31, (command, change.__name__)
            assert sorted(files.iterdir()) == before, command
            document.unlink()


def test_a_file_signs_to_the_same_bytes_as_its_content_signed_in_memory(subscriber, files):
    text = "the same bytes either way " * 5000
    document = files / "same.txt"
    document.write_bytes(text.encode())
    # The signing time is to the second; a pair made across a second's edge is made again.
    for _ in range(3):
        in_memory = der(success(subscriber.signed("signData", {"data": text}))["signedData"])
        signed = Path(success(subscriber.signed("signFile", {
            "dataFile": str(document), "signedDataFile": str(files / "same.p7")}))["signedFile"])
        from_file = signed.read_bytes()
        signed.unlink()
        if from_file == in_memory:
            break
    assert from_file == in_memory

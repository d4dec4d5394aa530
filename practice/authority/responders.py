"""The OCSP responder and the time-stamp server; the openssl command gives their answers."""

import datetime
import subprocess

from asn1crypto import cms, core, ocsp, tsp

from .faults import damaged
from .issuer import Profile, days_from_now
from .keys import PEM, new_key, private_bytes, sign, verify

TIME_STAMP_POLICY = "1.2.410.999999.3.1"
OTHER_TIME_STAMP_POLICY = "1.2.410.999999.3.2"
TIME_STAMP_CONFIGURATION = f"""\
[tsa]
default_tsa = practice
[practice]
serial = serial
signer_cert = signer.pem
signer_key = key.pem
signer_digest = sha256
default_policy = {TIME_STAMP_POLICY}
other_policies = {OTHER_TIME_STAMP_POLICY}
digests = md5, sha1, sha256
clock_precision_digits = 3
tsa_name = yes
ess_cert_id_alg = sha1
"""
INDEX_TIME = "%y%m%d%H%M%SZ"


def _openssl(folder, command, files):
    """Runs the command in the folder, among the given files, and returns the file "out"."""
    folder.mkdir(mode=0o700, exist_ok=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)
    result = subprocess.run(["openssl", *command.split()], cwd=folder, capture_output=True)
    if result.returncode != 0:
        raise ValueError(result.stderr.decode(errors="replace"))
    return (folder / "out").read_bytes()


def _pem(record):
    return record.certificate.public_bytes(PEM)


def _index_line(serial, record):
    revocation = ""
    if record.reason:
        # The index format knows no privilegeWithdrawn.
        reason = record.reason.value.replace("privilegeWithdrawn", "unspecified")
        revocation = f"{record.revoked_at:{INDEX_TIME}},{reason}"
    expiry = f"{record.certificate.not_valid_after:{INDEX_TIME}}"
    digits = serial.to_bytes((serial.bit_length() + 7) // 8, "big").hex().upper()
    return f"{'R' if record.reason else 'V'}\t{expiry}\t{revocation}\t{digits}\t-\t/CN={digits}\n"


class OcspResponder:
    """Answers for each CA with a responder certificate from that CA."""

    def __init__(self, hierarchy, folder):
        self._hierarchy = hierarchy
        self._folder = folder
        self._signers = {}

    def signer(self, issuer):
        if issuer not in self._signers:
            profile = self._hierarchy.profile(
                issuer, "cn=PracticeOCSP,ou=service,o=Quillmark,c=KR", usage="ocsp", ocsp_url=None)
            self._signers[issuer] = issuer.issue(self._hierarchy.service_key.public_key(), profile)
        return self._signers[issuer]

    def answer(self, issuer, der, fault):
        if fault == "try-later":
            return ocsp.OCSPResponse({"response_status": "try_later"}).dump()
        signer, key = self._credentials(issuer, fault)
        files = {
            "request": self._falsified(der, issuer, fault),
            "index": "".join(_index_line(*item) for item in issuer.records.items()).encode(),
            "ca.pem": _pem(issuer.record),
            "signer.pem": _pem(signer),
            "key.pem": private_bytes(key, PEM),
        }
        options = {
            "bad-signature": "-badsig",
            "bare": "-resp_no_certs",
            "bare-impostor": "-resp_no_certs",
            "hidden-impostor": "-resp_no_certs",
        }.get(fault, "")
        if ocsp.OCSPRequest.load(der)["optional_signature"].native:
            self._check_requester(der)
        answer = _openssl(
            self._folder, "ocsp -index index -CA ca.pem -rsigner signer.pem -rkey key.pem "
            f"-reqin request -respout out -noverify -ndays 1 {options}", files)
        if fault == "stale":
            return self._dated(answer, key, days_from_now(-2), days_from_now(-1))
        if fault == "lapsed":
            a_minute_ago = days_from_now(0) - datetime.timedelta(minutes=1)
            return self._dated(answer, key, a_minute_ago, a_minute_ago)
        return self._carrying(answer, self.signer(issuer)) if fault == "hidden-impostor" else answer

    def _credentials(self, issuer, fault):
        if fault in ("as-ca", "bare"):
            return issuer.record, issuer.key
        if fault in ("impostor", "bare-impostor"):
            impostor = self._hierarchy.impostor(Profile(issuer.subject, usage="ocsp"))
            return impostor.record, impostor.key
        if fault == "other-ca":
            other = next(ca for ca in self._hierarchy.issuers.values() if ca is not issuer)
            return self.signer(other), self._hierarchy.service_key
        if fault == "hidden-impostor":
            key = new_key()
            return issuer.issue(key.public_key(), self.signer(issuer).profile), key
        return self.signer(issuer), self._hierarchy.service_key

    def _falsified(self, der, issuer, fault):
        request = ocsp.OCSPRequest.load(der)
        content = request["tbs_request"]
        if fault == "no-nonce":
            content["request_extensions"] = None
        elif fault == "replay":
            content["request_extensions"] = [{"extn_id": "nonce", "extn_value": b"long ago"}]
        elif fault == "other-certificate":
            serial = self.signer(issuer).certificate.serial_number
            content["request_list"][0]["req_cert"]["serial_number"] = serial
        else:
            return der
        return request.dump(force=True)

    @staticmethod
    def _dated(answer, key, this_update, next_update):
        """The answer with those update times (naive UTC), signed again."""
        response = ocsp.OCSPResponse.load(answer)
        basic = response.basic_ocsp_response
        data = basic["tbs_response_data"]
        for single in data["responses"]:
            single["this_update"] = this_update.replace(tzinfo=core.timezone.utc)
            single["next_update"] = next_update.replace(tzinfo=core.timezone.utc)
        basic["signature_algorithm"] = {"algorithm": "sha256_rsa"}
        basic["signature"] = sign(key, data.dump(force=True))
        response["response_bytes"] = {"response_type": "basic_ocsp_response", "response": basic}
        return response.dump(force=True)

    @staticmethod
    def _carrying(answer, record):
        response = ocsp.OCSPResponse.load(answer)
        basic = response.basic_ocsp_response
        basic["certs"] = [cms.Certificate.load(record.der)]
        response["response_bytes"] = {"response_type": "basic_ocsp_response", "response": basic}
        return response.dump()

    def _check_requester(self, der):
        request = ocsp.OCSPRequest.load(der)
        signature = request["optional_signature"]
        _, requester = self._hierarchy.find(signature["certs"][0].serial_number)
        verify(requester.certificate.public_key(), signature["signature"].native,
               request["tbs_request"].dump(), signature["signature_algorithm"].hash_algo)


class TimeStampServer:
    """Takes bare requests, and requests inside a SignedData whose signature is good."""

    def __init__(self, hierarchy, issuer, folder):
        self._hierarchy = hierarchy
        self._issuer = issuer
        self._folder = folder
        self._signer = None

    def answer(self, der, fault):
        if fault == "reject":
            status = tsp.PKIStatusInfo({"status": "rejection", "status_string": ["bad"]})
            return core.Sequence(contents=status.dump()).dump()
        query = self._falsified(self._unwrapped(der), fault)
        answer = _openssl(self._folder, "ts -reply -config tsa.cnf -queryfile query -out out", {
            "tsa.cnf": TIME_STAMP_CONFIGURATION.encode(),
            "query": query,
            "signer.pem": _pem(self._certificate()),
            "key.pem": private_bytes(self._hierarchy.service_key, PEM),
        })
        if fault == "modified":
            response = tsp.TimeStampResp.load(answer)
            response["status"] = {"status": "granted_with_mods"}
            return response.dump()
        return damaged(answer) if fault == "bad-signature" else answer

    def _certificate(self):
        if not self._signer:
            profile = self._hierarchy.profile(
                self._issuer, "cn=PracticeTSA,ou=service,o=Quillmark,c=KR", usage="tsa")
            self._signer = self._issuer.issue(self._hierarchy.service_key.public_key(), profile)
        return self._signer

    def _unwrapped(self, der):
        if not isinstance(core.load(der)[1], core.Set):  # A SignedData's digest algorithms.
            return der
        signed = cms.ContentInfo(
            {"content_type": "signed_data", "content": cms.SignedData.load(der)})
        return _openssl(
            self._folder, "cms -verify -cades -purpose any -CAfile cas.pem -inform DER -in signed "
            "-out out", {
                "signed": signed.dump(),
                "cas.pem": b"".join(_pem(ca.record) for ca in self._issuer.chain),
            })

    @staticmethod
    def _falsified(der, fault):
        request = tsp.TimeStampReq.load(der)
        if fault == "replay":
            request["nonce"] = 1
        elif fault == "other-policy":
            request["req_policy"] = None
        elif fault == "no-certificate":
            request["cert_req"] = False
        elif fault == "other-digest":
            imprint = request["message_imprint"]
            imprint["hashed_message"] = damaged(imprint["hashed_message"].native)
        return request.dump()

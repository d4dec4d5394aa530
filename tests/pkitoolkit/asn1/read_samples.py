"""Has pyasn1 and asn1crypto read our encodings: lines of a PDU number and hexadecimal DER."""

import sys

from asn1crypto import algos, cms, crl, keys, ocsp, tsp, x509
from pyasn1.codec.der import decoder
from pyasn1_modules import (
    rfc2634, rfc2986, rfc3161, rfc3279, rfc4211, rfc5035, rfc5280, rfc5652, rfc5958,
    rfc6960, rfc7292, rfc8017, rfc8018)

PYASN1 = {
    8: rfc8017.RSAES_OAEP_params, 10: rfc8017.RSASSA_PSS_params, 13: rfc7292.PFX,
    15: rfc7292.SafeContents, 23: rfc5958.PrivateKeyInfo, 27: rfc8018.PBKDF2_params,
    32: rfc2986.CertificationRequest, 85: rfc4211.CertReqMsg, 90: rfc4211.PKIArchiveOptions,
    94: rfc4211.EncKeyWithID, 98: rfc3161.TimeStampReq, 100: rfc3161.TimeStampResp,
    102: rfc3161.TSTInfo, 114: rfc6960.OCSPRequest, 117: rfc6960.BasicOCSPResponse,
    124: rfc5652.SignedData, 127: rfc5652.EnvelopedData, 130: rfc5652.AuthenticatedData,
    131: rfc5652.ExtendedCertificateOrCertificate, 149: rfc3279.DomainParameters,
    167: rfc5280.AuthorityKeyIdentifier, 170: rfc5280.PrivateKeyUsagePeriod,
    173: rfc5280.UserNotice, 108: rfc5280.GeneralName, 179: rfc5280.NameConstraints,
    180: rfc5280.PolicyConstraints, 181: rfc5280.CRLDistributionPoints,
    187: rfc5280.IssuingDistributionPoint, 192: rfc2634.SigningCertificate,
    193: rfc5035.SigningCertificateV2, 202: rfc5280.Certificate, 206: rfc5280.CertificateList,
    211: rfc5280.TeletexPersonalName, 222: rfc5280.UnformattedPostalAddress,
    228: rfc5280.ExtendedNetworkAddress,
}
ASN1CRYPTO = {
    6: keys.RSAPublicKey, 7: keys.RSAPrivateKey, 10: algos.RSASSAPSSParams,
    98: tsp.TimeStampReq, 116: ocsp.OCSPResponse, 128: cms.DigestedData,
    129: cms.EncryptedData, 199: x509.Name, 206: crl.CertificateList,
}


def read(number, der):
    if number in PYASN1:
        _, rest = decoder.decode(der, asn1Spec=PYASN1[number]())
        assert not rest
    if number in ASN1CRYPTO:
        ASN1CRYPTO[number].load(der, strict=True).native


def main(path):
    failures = {}
    with open(path) as samples:
        for number, digits in map(str.split, samples):
            try:
                read(int(number), bytes.fromhex(digits))
            except Exception as error:
                failures[number] = f"PDU {number}: {str(error)[:200]}: {digits[:400]}"
    return "\n".join(failures.values()) or 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

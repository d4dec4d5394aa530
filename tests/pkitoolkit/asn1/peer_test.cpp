// What the openssl command makes must decode, and encode again to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "pkitoolkit/src/asn1/modules/cmp.h"
#include "pkitoolkit/src/asn1/modules/ess.h"
#include "pkitoolkit/src/asn1/modules/ocsp.h"
#include "pkitoolkit/src/asn1/modules/pkcs1.h"
#include "pkitoolkit/src/asn1/modules/pkcs12.h"
#include "pkitoolkit/src/asn1/modules/pkcs5.h"
#include "pkitoolkit/src/asn1/modules/sec1.h"
#include "pkitoolkit/src/asn1/modules/tsp.h"
#include "tests/pkitoolkit/asn1/coding.h"
#include "tests/support/command.h"
#include "tests/support/files.h"

namespace {

using namespace QMPKI;
using namespace test;

// Only DER can pass, since a value has just one DER encoding; for BER input use decode alone. A
// decoding failure throws and ends the test, while differing bytes are recorded and the value is
// still returned for further checks.
template <typename Pdu>
typename Pdu::Value roundTrip(platform::ByteView der) {
    auto value = decode<Pdu>(der);
    EXPECT_EQ(encode<Pdu>(value), platform::toBytes(der));
    return value;
}

template <typename Pdu>
typename Pdu::Value roundTripOutput(const std::string& arguments) {
    // Puts the command's arguments into each failure message below, because many commands share
    // these helpers.
    SCOPED_TRACE(arguments);
    return roundTrip<Pdu>(platform::asBytes(openssl(arguments)));
}

// Checks two layers: first the outer ContentInfo, then the message of type Pdu that its content
// holds. The arguments go last on the command line, so they may end with file names.
template <typename Pdu>
typename Pdu::Value roundTripCms(const std::string& arguments) {
    const auto info = roundTripOutput<ContentInfo_PDU>("cms -in data -outform DER " + arguments);
    return roundTrip<Pdu>(info.get_content().bytes());
}

// Returns the first value of the first attribute of this type. The reference points into the list
// passed in, so the message that owns the list must outlive it. Throwing on a missing type lets
// callers use the result without a null check.
const OssOpen& valueOf(const Attributes& attributes, const OssEncOID& type) {
    for (const Attribute& attribute : attributes) {
        if (attribute.get_type() == type) {
            return attribute.get_values().front();
        }
    }
    throw std::runtime_error("No attribute " + type.getDotValNotation());
}

// Before each test this creates the input files, then a self-signed certificate and its key, which
// serve as CA, signer, responder and recipient in the commands below.
class OpenSsl : public testing::Test {
protected:
    void SetUp() override {
        writeFile("data", "hello");
        // A line of the openssl ca database, with tabs between fields: R for revoked, expiry,
        // revocation time with reason, serial, file name and subject. Serial 05 matches
        // -set_serial 5 below, so the CRL and the OCSP response both report cert.pem as revoked.
        writeFile("index", "R\t350101000000Z\t250101000000Z,keyCompromise\t05\tunknown\t/CN=x\n");
        writeFile("serial", "01\n");
        // Both the ca and the tsa defaults point to the section "all", so one set of keys
        // configures CRLs and time stamps. The tests rely on some of its values, such as
        // millisecs:500.
        writeFile("peer.cnf",
                  "[ca]\ndefault_ca=all\n[tsa]\ndefault_tsa=all\n[all]\ndatabase=index\n"
                  "crlnumber=serial\nserial=serial\ndefault_md=sha256\ndefault_crl_days=1\n"
                  "signer_digest=sha256\ndefault_policy=1.2.3\ndigests=sha256\n"
                  "accuracy=secs:1,millisecs:500\ntsa_name=yes\ness_cert_id_alg=sha1\n");
        // The + puts O and OU into one RDN, so the name contains a set with two members. OpenSSL's
        // time stamping refuses a signer without a critical timeStamping usage, hence the
        // extension.
        openssl(
            "req -x509 -newkey rsa:1024 -nodes -keyout key.pem -out cert.pem -set_serial 5 -utf8 "
            "-multivalue-rdn -subj '/C=KR/O=b+OU=a/CN=홍길동' "
            "-addext extendedKeyUsage=critical,timeStamping");
    }
};

TEST_F(OpenSsl, CertificatesRequestsAndCrlsRoundTrip) {
    // auto makes tbs a copy, which outlives the temporary certificate; the references below point
    // into that copy.
    const auto tbs =
        roundTripOutput<Certificate_PDU>("x509 -in cert.pem -outform DER").get_tbsCertificate();
    const RDNSequence& names = *tbs.get_subject().get_rdnSequence();
    // The subject was given as C, then O with OU, then CN, so the last RDN holds the common name.
    const OssOpen& commonName = names.at(names.last())->front().get_value();
    EXPECT_EQ(commonName.decoded<CommonName_WITH_SYNTAX_PDU>()->get_utf8String()->text(), "홍길동");

    roundTripOutput<CertificationRequest_PDU>(
        "req -new -key key.pem -subj /CN=x -addext keyUsage=cRLSign -outform DER");

    openssl("ca -config peer.cnf -gencrl -keyfile key.pem -cert cert.pem -out crl.pem");
    const auto crl = roundTripOutput<CertificateList_PDU>("crl -in crl.pem -outform DER");
    // The entry comes from the index file, whose serial is 05.
    EXPECT_TRUE(crl.get_tbsCertList().get_revokedCertificates()->front().get_userCertificate() ==
                OssHugeInt(5));
}

TEST_F(OpenSsl, CmsMessagesRoundTrip) {
    // -nodetach keeps the signed text inside the message; without it there would be no eContent to
    // compare with "hello".
    const std::string sign = "-sign -signer cert.pem -inkey key.pem -nodetach ";
    // -cades adds the signing certificate attribute looked up below, and -keyid names the signer
    // by key identifier instead of issuer and serial.
    const auto signedData = roundTripCms<SignedData_PDU>(sign + "-cades -keyid");
    const Attributes& attributes = *signedData.get_signerInfos().front().get_signedAttrs();
    EXPECT_NE(valueOf(attributes, oid::id_signingTime).decoded<Time_PDU>(), nullptr);
    EXPECT_EQ(valueOf(attributes, oid::id_aa_signingCertificateV2).get_index(), 193);

    // -stream writes indefinite lengths, which are BER and would not come back as the same bytes,
    // so both layers are only decoded here.
    const auto streamed = decode<ContentInfo_PDU>(
        platform::asBytes(openssl("cms -in data -outform DER -stream " + sign)));
    const auto fromBer = decode<SignedData_PDU>(streamed.get_content().bytes());
    EXPECT_EQ(fromBer.get_encapContentInfo().get_eContent()->text(), "hello");

    openssl("req -x509 -newkey ec -pkeyopt group:P-256 -nodes -keyout ec.key -out ec -subj /CN=e");
    const std::string secret = " -secretkey 000102030405060708090a0b0c0d0e0f ";
    const auto enveloped = roundTripCms<EnvelopedData_PDU>(
        "-encrypt -aes128 -pwri_password pw -secretkeyid 01" + secret + "cert.pem ec");
    // One recipient each for the password, the secret key with its identifier, the RSA certificate
    // and the EC certificate.
    EXPECT_EQ(enveloped.get_recipientInfos().size(), 4U);
    roundTripCms<DigestedData_PDU>("-digest_create");
    roundTripCms<CMS_EncryptedData_PDU>("-EncryptedData_encrypt -aes128" + secret);
}

TEST_F(OpenSsl, KeysAndTheirContainersRoundTrip) {
    const std::string pkcs8 = "pkcs8 -topk8 -in key.pem -outform DER ";
    const auto plain = roundTripOutput<ASN1PrivateKeyInfo_PDU>(pkcs8 + "-nocrypt");
    // The private key field of PKCS #8 is an octet string that holds another complete encoding, so
    // it gets its own round trip. 65537 is OpenSSL's default exponent.
    EXPECT_TRUE(
        roundTrip<ASN1RSAPrivateKey_PDU>(plain.get_privateKey().bytes()).get_publicExponent() ==
        OssHugeInt(65537));

    const auto encrypted = roundTripOutput<EncryptedPrivateKeyInfo_PDU>(pkcs8 + "-passout pass:p");
    const auto scheme = roundTrip<PBES2_params_PDU>(
        encrypted.get_encryptionAlgorithm().get_parameters()->encoded());
    const OssOpen& derivation = *scheme.get_keyDerivationFunc().get_parameters();
    // The command sets no count, so this is the default of openssl pkcs8.
    EXPECT_EQ(derivation.decoded<PBKDF2_params_PDU>()->get_iterationCount(), 2048U);

    // -certpbe NONE leaves the certificates unencrypted, so the loop can read every safe as plain
    // data. The key is encrypted inside its own bag and needs no password to be parsed.
    const auto pfx = roundTripOutput<PFX_PDU>(
        "pkcs12 -export -in cert.pem -inkey key.pem -name n -certpbe NONE -passout pass:p");
    const auto safes = decode<CMS_Data_PDU>(pfx.get_authSafe().get_content().bytes());
    std::vector<int> bagTypes;
    for (const ContentInfo& safe : roundTrip<AuthenticatedSafe_PDU>(safes.bytes())) {
        const auto bags = decode<CMS_Data_PDU>(safe.get_content().bytes());
        for (const SafeBag& bag : roundTrip<SafeContents_PDU>(bags.bytes())) {
            bagTypes.push_back(bag.get_bagValue().get_index());
            // Dereferenced without a check: -name gives the certificate and the key a friendly
            // name, so both bags have attributes.
            for (const PKCS12Attribute& attribute : *bag.get_bagAttributes()) {
                EXPECT_TRUE(attribute.get_attrValues().front().has_decoded());
            }
        }
    }
    // Compared in order, so a swapped pair of safes fails as well as a wrong bag type.
    EXPECT_EQ(bagTypes, (std::vector{18, 17}));

    // -param_enc explicit writes out the whole curve instead of its identifier, which is why
    // get_specified can be followed.
    const auto curveKey = roundTripOutput<ECPrivateKey_PDU>(
        "ecparam -name sect163k1 -param_enc explicit -genkey -noout -outform DER");
    const OssOpen& field =
        curveKey.get_parameters()->get_specified()->get_fieldID().get_parameters();
    const OssOpen& basis = field.decoded<Characteristic_two_PDU>()->get_parameters();
    // The field polynomial of sect163k1 is x^163 + x^7 + x^6 + x^3 + 1, and its three middle
    // exponents are 3, 6 and 7.
    EXPECT_TRUE(*basis.decoded<Pentanomial_PDU>() == Pentanomial(3, 6, 7));
}

TEST_F(OpenSsl, OcspAndCmpMessagesRoundTrip) {
    openssl(
        "ocsp -issuer cert.pem -cert cert.pem -signer cert.pem -signkey key.pem -reqout request");
    roundTrip<OCSPRequest_PDU>(readBytes("request"));
    // Answers the request file written by the first command, so the order of the two matters. The
    // status is looked up in the index file, whose reason is the keyCompromise checked below.
    openssl(
        "ocsp -index index -CA cert.pem -rsigner cert.pem -rkey key.pem -ndays 1 -reqin request "
        "-respout response");
    const auto response = roundTrip<OCSPResponse_PDU>(readBytes("response"));
    const auto basic =
        roundTrip<BasicOCSPResponse_PDU>(response.get_responseBytes()->get_response().bytes());
    const CertStatus& status = basic.get_tbsResponseData().get_responses().front().get_certStatus();
    EXPECT_EQ(*status.get_revoked()->get_revocationReason(), CRLReason::keyCompromise);

    // The mock server runs inside the same process, so no network is needed. -reqout and -rspout
    // take one file name per message, in the order sent, which yields the four files read below.
    openssl(
        "cmp -cmd ir -use_mock_srv -ref r -secret pass:s -srv_ref r -srv_secret pass:s "
        "-rsp_cert cert.pem -rsp_capubs cert.pem -newkey key.pem -subject /CN=x -certout issued "
        "-reqout ir,certConf -rspout ip,pkiconf");
    for (const char* message : {"ir", "ip", "certConf", "pkiconf"}) {
        roundTrip<PKIMessage_PDU>(readBytes(message));
    }
}

TEST_F(OpenSsl, TimeStampsRoundTripAlthoughTheirSigningCertificateHasNoPolicies) {
    openssl("ts -query -data data -cert -sha256 -out query");
    const auto request = roundTrip<TimeStampReq_PDU>(readBytes("query"));
    const auto response = roundTripOutput<TimeStampResp_PDU>(
        "ts -reply -config peer.cnf -queryfile query -signer cert.pem -inkey key.pem");
    const auto token =
        roundTrip<SignedData_PDU>(response.get_timeStampToken()->get_content().bytes());
    const Attributes& attributes = *token.get_signerInfos().front().get_signedAttrs();
    // ess_cert_id_alg=sha1 in peer.cnf selects this older attribute. It stays undecoded, yet the
    // round trip above must still reproduce its bytes. If it were missing, valueOf would throw.
    EXPECT_FALSE(valueOf(attributes, id_aa_signingCertificate).has_decoded());

    const auto info = roundTrip<TSTInfo_PDU>(token.get_encapContentInfo().get_eContent()->bytes());
    // openssl ts puts a nonce into the query by default, and the reply has to repeat it.
    EXPECT_TRUE(*info.get_nonce() == *request.get_nonce());
    EXPECT_EQ(*info.get_accuracy()->get_millis(), 500);
}

TEST(SystemRoots, RoundTrip) {
    int count = 0;
    for (const auto& file :
         std::filesystem::directory_iterator("/usr/share/ca-certificates/mozilla")) {
        SCOPED_TRACE(file.path());
        // A PEM file without its ----- lines is plain base64, so grep and base64 are enough to get
        // the DER.
        roundTrip<Certificate_PDU>(
            platform::asBytes(shell("grep -v -e ----- " + quote(file.path()) + " | base64 -d")));
        ++count;
    }
    // Keeps the test from passing when the directory holds few files or none and the loop has
    // checked next to nothing.
    EXPECT_GT(count, 50);
}

}  // namespace

/*
 * Tests the OCSP engine's encoder, reader and signer search, first against the toolkit's own OCSP
 * object and then against a live practice responder. The toolkit object supplies the certificate
 * identifier, the engine encodes the request, the HTTP client carries it and the engine reads the
 * answer. Reading an answer and finding its signer are separate steps, so a forged answer can be
 * read and fails only at the second. The fixture remembers the identifier of its last request, by
 * which the matching answer is then found.
 */
#include "pkitoolkit/src/service/engine/ocsp_engine.h"

#include "pkitoolkit/src/service/ocsp/ocsp.h"
#include "tests/pkitoolkit/service/service_test.h"

namespace {

using pkitoolkit::engine::Failure;
using pkitoolkit::engine::Result;
using namespace pkitoolkit::engine::ocsp;
using Kind = Failure::Kind;

constexpr char kNonce[] = "1.3.6.1.5.5.7.48.1.2";
constexpr char kAcceptableResponses[] = "1.3.6.1.5.5.7.48.1.4";

// Spaces are dropped so that literals can be grouped by DER element. What remains must be valid
// hex, as the result is dereferenced unchecked.
platform::Bytes bytesOf(const std::string& hex) {
    std::string digits = hex;
    std::erase(digits, ' ');
    return *platform::fromHex(digits);
}

// The basic response, as a SEQUENCE OF OBJECT IDENTIFIER.
const platform::Bytes kBasicOnly = bytesOf("300b 06092b0601050507300101");

// The identifier that the toolkit object put first into its request.
CertId firstIdOf(const OCSP& object) {
    // The toolkit gives the serial as text with a "0x" prefix, so "0x0102" loses two characters
    // and becomes the bytes 01 02.
    ByteArray algorithm;
    ByteArray nameHash;
    ByteArray keyHash;
    ByteArray serial;
    object.getRequestFromList(0, &algorithm, &nameHash, &keyHash, &serial);
    return {std::string(algorithm.text()), false, platform::toBytes(nameHash.view()),
            platform::toBytes(keyHash.view()), bytesOf(std::string(serial.text().substr(2)))};
}

TEST(OcspEngine, ARequestHasTheBytesOfTheToolkitObjects) {
    OCSP object;
    object.addRequest(test::kSha256, "name", "cn=Issuer,c=KR", "key", "0x0102", "");
    // A null argument still adds the extension, with the basic response type: the expected request
    // below carries exactly that.
    object.addAcceptableResponse(nullptr);
    const Request request{{}, {{firstIdOf(object), {}}}, {{kAcceptableResponses, kBasicOnly}}};
    const auto encoded = encodeRequest(request);
    ASSERT_TRUE(encoded) << encoded.failure().detail;
    EXPECT_EQ(platform::toHex(*encoded), platform::toHex(OUTPUT_OF(object.encodeRequest).view()));

    const Request wrong{{}, {{{"not an identifier", false, {}, {}, {1}}, {}}}, {}};
    EXPECT_EQ(encodeRequest(wrong).failure().kind, Kind::NotBuilt);
    // A signer's failure has to come out of encodeRequest unchanged, with its own text, and not be
    // replaced by a general one.
    const Signer refusing = [](platform::ByteView) -> Result<Signature> {
        return Failure{Kind::NotBuilt, "no key"};
    };
    EXPECT_EQ(encodeRequest(request, refusing).failure().detail, "no key");
}

// ask() must run before answerAboutHolder(), because it sets the identifier that the search
// compares.
class OcspEngineExchange : public testing::Test {
protected:
    // Asks the practice responder about the holder's certificate, with a bare nonce as the
    // toolkit sends it.
    Result<Response> ask() {
        // This object serves only to derive the identifier from the certificate; the request
        // itself is built by the engine.
        OCSP object;
        object.addCertificate(holder.der);
        id = firstIdOf(object);
        const auto encoded =
            encodeRequest({{}, {{id, {}}}, {{kNonce, nonce}, {kAcceptableResponses, kBasicOnly}}});
        EXPECT_TRUE(encoded);
        HttpPki client;
        const ByteArray sent(*encoded);
        ByteArray answer;
        // A failed exchange is reported as Transport, so that tests can tell it from an answer
        // that arrived but could not be read.
        if (!client.request(HttpContentType::kOcspRequest, HttpContentType::kBinary,
                            pki.text("ocsp_url").c_str(), &sent, &answer)) {
            return Failure{Kind::Transport, client.getErrorInfo()};
        }
        return readResponse(answer.view());
    }

    // The pointer leads into the given response and is valid only as long as that response lives.
    // It is null when no answer has the identifier.
    const SingleResponse* answerAboutHolder(const Response& response) const {
        for (const SingleResponse& answer : response.answers) {
            if (answer.id == id) {
                return &answer;
            }
        }
        return nullptr;
    }

    test::PracticePki pki;
    // The initialiser uses the authority, so this member must stay declared after it.
    test::Holder holder = pki.issue();
    platform::Bytes nonce = bytesOf("0102030405060708");
    CertId id;
};

TEST_F(OcspEngineExchange, TheResponderAnswersAboutTheCertificateAndSignsWithItsOwn) {
    const auto good = ask();
    ASSERT_TRUE(good) << good.failure().detail;
    EXPECT_EQ(good->status, 0);
    EXPECT_EQ(good->responseType, "1.3.6.1.5.5.7.48.1.1");
    // The time has the form YYYYMMDDHHMMSSZ, which is 14 digits and a Z.
    EXPECT_EQ(good->producedAt.size(), 15U);
    const SingleResponse* answer = answerAboutHolder(*good);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, SingleResponse::Status::Good);
    ASSERT_EQ(good->extensions.size(), 1U);
    EXPECT_EQ(good->extensions[0].oid, kNonce);
    EXPECT_EQ(platform::toHex(good->extensions[0].value), platform::toHex(nonce));
    ASSERT_FALSE(good->certificates.empty());
    // The result is an index into the list that was passed in, so it may be used only with that
    // same list.
    const auto signer = signerOf(*good, good->certificates);
    ASSERT_TRUE(signer) << signer.failure().detail;
    const auto responder = test::certificateOf(ByteArray(good->certificates[*signer]));
    EXPECT_STRNE(responder.getSubjectDN(), pki.text("ca_dn").c_str());
    // With only the CA's certificate on offer no signer is found, which proves that the responder
    // signed with a key of its own.
    EXPECT_EQ(signerOf(*good, {pki.ca()}).failure().kind, Kind::Signer);

    pki.revoke(holder.der, "superseded");
    const auto revoked = ask();
    ASSERT_TRUE(revoked) << revoked.failure().detail;
    // Has to be looked up again: the earlier pointer leads into the first response, which still
    // says Good.
    answer = answerAboutHolder(*revoked);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, SingleResponse::Status::Revoked);
    // 4 is the standard reason code for superseded, the word given to the authority above.
    EXPECT_EQ(answer->revocationReason, 4);
    EXPECT_EQ(answer->revocationTime.size(), 15U);
}

TEST_F(OcspEngineExchange, EachFaultOfTheResponderShows) {
    pki.misbehave("ocsp", "try-later");
    const auto later = ask();
    ASSERT_TRUE(later);
    // A refusal is still a readable response: the call succeeds, and the status, 3 for try later,
    // must be checked before any answer is expected.
    EXPECT_EQ(later->status, 3);
    EXPECT_TRUE(later->answers.empty());

    pki.misbehave("ocsp", "garbage");
    EXPECT_EQ(ask().failure().kind, Kind::Malformed);

    pki.misbehave("ocsp", "bad-signature");
    const auto forged = ask();
    ASSERT_TRUE(forged);
    // The forged answer parses without complaint, so a caller who leaves out signerOf would not
    // notice it.
    EXPECT_EQ(signerOf(*forged, forged->certificates).failure().kind, Kind::Signer);

    pki.misbehave("ocsp", "replay");
    const auto replayed = ask();
    ASSERT_TRUE(replayed);
    ASSERT_EQ(replayed->extensions.size(), 1U);
    // The engine does not compare nonces itself; a replayed answer shows only when the caller
    // compares them, as here.
    EXPECT_NE(platform::toHex(replayed->extensions[0].value), platform::toHex(nonce));

    // The status says success, but the body is not a basic response, so there is nothing that
    // could be read as answers.
    EXPECT_EQ(readResponse(bytesOf("300e 0a0100 a009 3007 06022a03 040100")).failure().kind,
              Kind::Malformed);
}

}  // namespace

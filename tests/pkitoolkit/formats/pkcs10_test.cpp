/*
 * Checks certificate requests in both directions: openssl verifies those that the toolkit signs,
 * and the toolkit verifies one that openssl signs. The helpers pass requests through the file
 * "request" and set key pairs from DER. The last test walks through the states in which a request
 * cannot be made, where each step relies on what the one before it left.
 */
#include "pkitoolkit/src/pkcs/pkcs10/pkcs10.h"

#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "tests/pkitoolkit/formats/holders.h"

namespace {

using namespace test;
using testing::HasSubstr;

// openssl reports its verdict only in words.
std::string verifiedByPeer(PKCS10& request) {
    // The flag true lets a later call replace the file of an earlier one.
    request.encodeFile("request", true);
    const CommandResult result =
        tryOpenssl("req -inform DER -in request -verify -noout -text -nameopt oneline");
    EXPECT_THAT(result.errors + result.output, HasSubstr("verify OK"));
    return result.output;
}

// Both key objects end with this function, while the tests go on using the request.
template <class Private, class Public>
void setPair(PKCS10& request, const ByteArray& privateDer, const ByteArray& publicDer) {
    Private privateKey;
    Public publicKey;
    privateKey.decode(privateDer);
    publicKey.decode(publicDer);
    request.setKeyPair(&privateKey, &publicKey);
}

TEST(Request, PeerVerifiesOurs) {
    PKCS10 request;
    request.setSubjectName("CN=alice,O=Test,C=KR");
    request.setSignatureAlgorithm(kAlgSha256WithRsa);
    request.makeKeyPair(2048);
    const std::string text = verifiedByPeer(request);
    EXPECT_THAT(text, HasSubstr("C = KR, O = Test, CN = alice"));
    EXPECT_THAT(text, HasSubstr("(1024 bit)"));
    EXPECT_EQ(publicKeyOf(*request.getPrivateKey()), *request.getPublicKey());
    // The file is there from verifiedByPeer, so writing without leave to overwrite has to fail.
    EXPECT_FAILURE(FileExistException, 1004, "", request.encodeFile("request", false));

    // The same object changes from RSA to ECDSA and is signed again, so nothing of the first
    // signature may remain.
    const ByteArray key = opensslKey("-algorithm EC -pkeyopt ec_paramgen_curve:P-384");
    request.setSignatureAlgorithm(kAlgEcdsaWithSha256);
    setPair<ECDSAPrivateKey, ECDSAPublicKey>(request, key, publicKeyOf(key));
    EXPECT_THAT(verifiedByPeer(request), HasSubstr("ecdsa-with-SHA256"));
    EXPECT_NE(readText("request").find(hexArray("2a8648ce3d0403020500").text()), std::string::npos);
}

TEST(Request, PeersVerifiesUntilItIsChanged) {
    opensslRsaKey();
    openssl(
        "req -new -key key.der -sha384 -subj /CN=alice -addext keyUsage=digitalSignature "
        "-outform DER -out request");
    PKCS10 request;
    request.decodeFile("request");
    const ByteArray junk("junk");
    EXPECT_FAILURE(ASN1DecodingException, 5002, "디코드 실패(", request.decode(&junk));
    // The failed decoding of junk must leave the request read before it intact.
    EXPECT_TRUE(request.VerifySignature());
    EXPECT_STREQ(request.getSignatureAlgorithm(), "1.2.840.113549.1.1.12");
    int length = 0;
    const unsigned char* key = request.getSubjectPubKey(length);
    // The toolkit gives the bare RSA key, as -RSAPublicKey_out does, without the algorithm
    // identifier around it.
    EXPECT_EQ(ByteArray(key, length).text(),
              openssl("rsa -in key.der -RSAPublicKey_out -outform DER"));

    // The subject becomes "alicd". Its length is unchanged, so the request still decodes and the
    // signature alone gives the change away.
    const ByteArray changed = withChanged(fileArray("request"), "alice");
    request.decode(&changed);
    EXPECT_FALSE(request.VerifySignature());
}

TEST(Request, NeedsAnAlgorithmASubjectAndAMatchingPair) {
    PKCS10 request;
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(0)", request.makeKeyPair(0));
    request.setSignatureAlgorithm(kAlgSha1WithRsa);
    // The same call succeeds once an algorithm is set. What is still lacking is a subject, so
    // encoding fails next.
    request.makeKeyPair(0);
    EXPECT_FAILURE(ASN1EncodingException, 5001, "생성 실패(", encoded(request));
    // A fresh private key is set beside the public key of the pair made above, so the two cannot
    // match.
    EXPECT_FAILURE(
        InvalidParameterException, 1009, "키 쌍",
        setPair<RSAPrivateKey, RSAPublicKey>(request, opensslRsaKey(), *request.getPublicKey()));
    // The error is now about the keys and no longer about encoding: a refused pair must not leave
    // the request with the earlier one.
    EXPECT_FAILURE(PKIException, 1007, "개인키나 공개키가", encoded(request));
}

}  // namespace

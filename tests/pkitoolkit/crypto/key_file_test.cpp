/*
 * Checks password-protected PKCS #8 files in both directions: what the toolkit writes must open
 * elsewhere, and files made elsewhere must open in the toolkit. openssl is the partner for the
 * standard schemes, while files of the national SEED schemes are rebuilt from its hash and cipher.
 * One reader serves a whole test, so it can be asked about the last file afterwards, and no
 * earlier key may show through after a failure.
 */
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "tests/pkitoolkit/crypto/peer.h"

namespace {

using test::hexArray;
using test::opensslOn;

constexpr char kPassword[] = "secret!123";

class KeyFile : public testing::Test {
protected:
    // An iteration count of 0 lets the writer choose, which comes out as 1024 (hex 0400) in the
    // test of the defaults.
    ByteArray write(AlgorithmType scheme, bool pbes2, int iterations = 0) const {
        PBES writer;
        writer.setPassword(kPassword);
        writer.setPriKey(key_);
        writer.setEncryptionAlgorithm(scheme);
        writer.setPBES2(pbes2);
        writer.setIterationCount(iterations);
        return test::encoded(writer);
    }

    ByteArray read(const ByteArray& file, const std::string& password = kPassword) {
        ByteArray key;
        reader_.setPassword(password.c_str());
        reader_.decode(file);
        reader_.getPriKey(&key);
        return key;
    }

    /// A national PBES1 file with two iterations, put together here from openssl's primitives.
    /// An empty `iv` is derived.
    ByteArray seedFile(const char* lastArc, const ByteArray& salt, ByteArray iv) const {
        const auto sha1 = [](const ByteArray& data) { return opensslOn(data, "sha1 -binary"); };
        const auto hex16 = [](const ByteArray& bytes) {
            return platform::toHex(bytes).substr(0, 32);
        };
        // Two rounds of SHA-1 over password and salt give 20 bytes: the first 16 are the key, and
        // the last 4 are hashed once more for a derived IV, cut to 16 bytes as well.
        const ByteArray derived = sha1(sha1(ByteArray(kPassword) + salt));
        if (iv.isEmpty()) {
            iv = sha1(ByteArray(derived.view().last(4)));
        }
        const ByteArray encrypted =
            opensslOn(key_, "enc -seed-cbc -K " + hex16(derived) + " -iv " + hex16(iv));
        // Each length counts what follows it. With a salt of 8 bytes the parameters take 5 + 8 =
        // 13, the algorithm 10 + 2 + 13 = 25, and the whole 2 + 25 + 4 = 31 plus the ciphertext.
        return hexArray(platform::printfFormat(
                   "3082%04x 30%02x 06082a831a8c9a4401%s 30%02x 04%02x%s 020102 0482%04x",
                   encrypted.length() + 23 + salt.length(), 17 + salt.length(), lastArc,
                   5 + salt.length(), salt.length(), platform::toHex(salt), encrypted.length())) +
               encrypted;
    }

    const ByteArray key_ = test::opensslRsaKey();
    PBES reader_;
};

TEST_F(KeyFile, PassesToAndFromOpenssl) {
    const std::string password = std::string("pass:") + kPassword;
    for (const auto& [scheme, pbes2, options] :
         {std::tuple{kAlgSeedCbc, true, "-v2 seed -v2prf hmacWithSHA1"},
          {kAlgTripleDesCbc, true, "-v2 des3 -v2prf hmacWithSHA1"},
          {kAlgPkcs12TripleDesWith3Keys, false, "-v1 PBE-SHA1-3DES"}}) {
        SCOPED_TRACE(options);
        const ByteArray opened =
            opensslOn(write(scheme, pbes2), "pkcs8 -inform DER -passin " + password);
        EXPECT_EQ(opensslOn(opened, "pkcs8 -topk8 -nocrypt -outform DER"), key_);
        EXPECT_EQ(read(opensslOn(opened, "pkcs8 -topk8 -outform DER -iter 77 -passout " + password +
                                             " " + options)),
                  key_);
        EXPECT_EQ(reader_.getEncryptionAlgorithm(), scheme);
        // The count comes from openssl's option, so the reader must have taken it from the file.
        EXPECT_EQ(reader_.getIterationCount(), 77);
        EXPECT_EQ(reader_.isPBES2(), pbes2);
    }
}

TEST_F(KeyFile, DefaultsToPbes2WithSeedAndAFreshSalt) {
    const ByteArray file = write(kAlgNone, true);
    EXPECT_THAT(
        opensslOn(file, "asn1parse -inform DER").c_str(),
        testing::ContainsRegex(":PBES2.*:PBKDF2.*l= +8 prim.*:0400.*:seed-cbc.*l= +16 prim"));
    EXPECT_NE(file, write(kAlgNone, true));
}

TEST_F(KeyFile, ReadsAndWritesTheNationalSeedSchemes) {
    // Ahead of the salt's value stand the headers of the file (4 bytes) and the algorithm (2), the
    // OID (10), and the headers of the parameters (2) and the salt (2).
    constexpr size_t kSaltOffset = 20;
    for (const auto& [scheme, lastArc, iv] :
         {std::tuple{kAlgSeedCbcWithSha1, "0f", ""}, {kAlgSeedCbc, "04", "5820139476128053"}}) {
        const ByteArray file = write(scheme, false, 2);
        EXPECT_EQ(file, seedFile(lastArc, ByteArray(file.view().subspan(kSaltOffset, 8)), iv));
        EXPECT_EQ(read(file), key_);
    }
    // The parameters of this scheme record no IV, so the reader has to open files made with either
    // of two fixed ones, though the writer uses 5820139476128053.
    EXPECT_EQ(read(seedFile("04", "saltsalt", "0123456789012345")), key_);
}

TEST_F(KeyFile, WrongPasswordNeverGivesAKey) {
    for (const auto& [scheme, pbes2] : {std::pair{kAlgSeedCbcWithSha1, true},
                                        {kAlgSeedCbcWithSha1, false},
                                        {kAlgSeedCbc, false},
                                        {kAlgPkcs12TripleDesWith2Keys, false}}) {
        const ByteArray file = write(scheme, pbes2, 2);
        // Loads a key into reader_ first, so that the check after the loop shows a failed read
        // dropping it.
        ASSERT_EQ(read(file), key_);
        // About one wrong password in 256 leaves valid CBC padding by chance, so 500 tries can be
        // expected to meet such cases. They have to be refused as well, with either of the two
        // codes.
        for (int attempt = 0; attempt < 500; ++attempt) {
            ASSERT_THAT([&] { read(file, std::to_string(attempt)); },
                        testing::Throws<QMPKI::PKIException>(testing::Property(
                            &QMPKI::PKIException::getErrorCode, testing::AnyOf(2003, 2009))));
        }
        RSAPrivateKey left;
        EXPECT_ANY_THROW(reader_.getPriKey(&left));
    }
}

TEST_F(KeyFile, RefusesSchemesItCouldNotReadBack) {
    EXPECT_FAILURE(NotYetImplementationException, 2008, "(1.2.840.113549.1.12.1.6)",
                   write(kAlgPkcs12Rc2With40Bits, false));
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(3DES)", write(kAlgTripleDesCbc, false));
    EXPECT_FAILURE(InitializationException, 2007, "키가 설정되지", write(kAlgSeedCbc, true, -1));
    EXPECT_FAILURE(InvalidParameterException, 1009, "반복", write(kAlgSeedCbc, true, 1 << 30));
    EXPECT_FAILURE(InitializationException, 2007, "암호가 설정되지", test::encoded(PBES()));

    // Seals under another password than read uses, so the errors expected below must come from the
    // algorithm and not from a failed decryption.
    const auto opensslFile = [&](const std::string& options) {
        return opensslOn(key_, "pkcs8 -topk8 -inform DER -outform DER -passout pass:x " + options);
    };
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "(2.16.840.1.101.3.4.1.42)",
                   read(opensslFile("-v2 aes256")));
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "KDF OID", read(opensslFile("-scrypt")));
    // A right password under a function that is not HMAC-SHA-1 must not read as a wrong one.
    EXPECT_FAILURE(NoSuchAlgorithmException, 2005, "PRF OID(1.2.840.113549.2.9)",
                   read(opensslFile("-v2 des3 -v2prf hmacWithSHA256")));
    EXPECT_FAILURE(NotYetImplementationException, 2008, "지원하지",
                   read(opensslFile("-v1 PBE-SHA1-RC2-40")));
    EXPECT_FAILURE(ASN1DecodingException, 2001, "ASN1 Error", read(key_));
    // Unlike pkcs-12PbeParams, the PBES1 parameters take a salt of 8 octets only.
    EXPECT_FAILURE(ASN1DecodingException, 2001, "ASN1 Error",
                   read(seedFile("0f", ByteArray(std::string(20, 's')), {})));
}

}  // namespace

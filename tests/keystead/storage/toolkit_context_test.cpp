// The storage's context calls the toolkit's C++ functions: what it reads, and the code and text of
// a failure, are what the flat getters with the same buffers give.
#include "keystead/storage/toolkit_context.h"
#include "keystead/cltk/cert.h"
#include "keystead/cltk/crypt.h"
#include "tests/keystead/storage/storage_test.h"

namespace test::storage {
namespace {

using Getter = int (*)(CLTK_API_CTX*, int, char*);

// The outcome of one read: its code, its text and the context's stored text.
struct Read {
    int code = 0;
    std::string text;
    // Taken after successful reads too, so text left over from an earlier failure makes two reads
    // differ.
    std::string error;

    bool operator==(const Read&) const = default;
    // GoogleTest prints both sides of a failed comparison through this operator.
    friend std::ostream& operator<<(std::ostream& out, const Read& read) {
        return out << read.code << " [" << toUtf8(read.text) << "] [" << toUtf8(read.error) << "]";
    }
};

// Keeps two contexts side by side: `ctx` is driven by the flat functions and `direct` by the C++
// ones. Each has its own certificate and its own error text, so a test must put both into the same
// state before it compares them.
class FlatAndDirect : public Toolkit {
protected:
    FlatAndDirect() { direct.setConfigFile(pathText(home() / "program/x.conf")); }

    Read flat(Getter getter, int size, bool blanks) {
        // One byte more than the getter is told of, so that buffer[1] exists even for size 1. The
        // x's behind it stand for stale bytes: the getter has to end its text itself.
        std::vector<char> buffer(static_cast<size_t>(size) + 1, 'x');
        buffer[0] = blanks ? ' ' : '\0';
        buffer[1] = '\0';
        // A braced list is evaluated from left to right, so errorText() runs after the getter and
        // sees that call's text. With parentheses the order would be open.
        Read read{getter(ctx, size, buffer.data()), "", errorText()};
        // A failed read counts as an empty text, so readText() must leave its output empty on
        // failure to compare equal.
        read.text = read.code == 0 ? buffer.data() : "";
        return read;
    }

    Read viaContext(const CertField& field, int size) {
        Read read;
        read.code = direct.readText(field, size, read.text);
        read.error = toUtf8(direct.errorText(2048));
        return read;
    }

    // A failed ASSERT ends this helper but not the test that called it; the comparisons after it
    // would still run.
    void load(ByteView certificate) {
        ASSERT_EQ(CLTK_CERT_Load(ctx, Input(certificate)), 0);
        ASSERT_EQ(direct.loadCertificate(certificate), 0);
    }

    ToolkitContext direct{pathText(home())};
};

// The storage's fields and their flat getters, each with a blank in its buffer where the field asks
// for blanks between the arcs.
const std::tuple<const CertField*, Getter, bool> kFields[] = {
    {&cert_fields::kSubjectName, CLTK_CERT_GetSubjectName, false},
    {&cert_fields::kIssuerName, CLTK_CERT_GetIssuerName, false},
    {&cert_fields::kSubjectAltName, CLTK_CERT_GetSubjectAltName, false},
    {&cert_fields::kPolicies, CLTK_CERT_GetCertPolicy, true},
    {&cert_fields::kPolicyIds, CLTK_CERT_GetCertPolicy_PolicyID, false},
    {&cert_fields::kSerialNumber, CLTK_CERT_GetSerialNum, false},
    {&cert_fields::kSignatureAlgorithm, CLTK_CERT_GetSignatureAlgorithm, false},
    {&cert_fields::kCrlDistributionPoints, CLTK_CERT_GetCRLDP, false},
    {&cert_fields::kKeyUsage, CLTK_CERT_GetKeyUsage, false},
    {&cert_fields::kExtendedKeyUsage, CLTK_CERT_GetExtKeyUsage, false},
    {&cert_fields::kAuthorityKeyId, CLTK_CERT_GetAuthKeyID, false},
    {&cert_fields::kSubjectKeyId, CLTK_CERT_GetSubKeyID, false},
};

TEST_F(FlatAndDirect, FieldsReadAsTheFlatGettersWithTheSameBuffers) {
    // The long serial number has 20 bytes, which is 40 hexadecimal digits and needs 41 bytes with
    // the terminator; the sizes 40 and 41 below lie on either side of that.
    std::vector<ByteString> certificates = {
        makeHolder("plain").certificate,
        makeHolder("long-serial",
                   "-set_serial 0x7f0102030405060708090a0b0c0d0e0f10111213 "
                   "-addext keyUsage=digitalSignature,nonRepudiation "
                   "-addext certificatePolicies=1.2.410.200005.1.1.4")
            .certificate,
        makePair("pair", "keyEncipherment",
                 "-addext subjectAltName=email:a@b.kr "
                 "-addext crlDistributionPoints=URI:ldap://a/1,URI:http://b/2")
            .certificate,
    };
    // The national roots are an extra: where the shared data lacks them, the test runs with the
    // three generated certificates alone.
    for (const char* root : {"kisa-rootca-1.der", "kisa-rootca-4.der"}) {
        if (std::filesystem::exists(sharedData("national-roots") / root)) {
            certificates.push_back(offline::load(sharedData("national-roots") / root));
        }
    }
    // The buffers that the manager gave the flat getters, and some that cut the texts.
    const int sizes[] = {1, 8, 33, 40, 41, 64, 100, 128, 512, 520, 1024};
    for (const ByteString& certificate : certificates) {
        load(certificate);
        for (const auto& [field, getter, blanks] : kFields) {
            // Sizes that are too small belong to the comparison: both ways must then fail with the
            // same code and text, or cut the text alike.
            for (const int size : sizes) {
                EXPECT_EQ(viaContext(*field, size), flat(getter, size, blanks))
                    << field->operation << " with " << size;
            }
        }
    }
}

TEST_F(FlatAndDirect, FailuresKeepTheFlatCodeAndText) {
    // Nothing loaded.
    EXPECT_EQ(viaContext(cert_fields::kSubjectName, 512),
              flat(CLTK_CERT_GetSubjectName, 512, false));
    std::string from;
    std::string to;
    EXPECT_EQ(direct.readValidity(from, to), cltk::kErrNoCertificateLoaded);
    // The empty view is the counterpart of the flat call's null pointer. The two sides may run in
    // either order, since they touch different contexts.
    EXPECT_EQ(direct.loadCertificate({}), CLTK_CERT_Load(ctx, nullptr));
    EXPECT_EQ(toUtf8(direct.errorText()), errorText());
    const ByteString garbage = fromHex("3003020101");
    EXPECT_EQ(direct.loadCertificate(garbage), CLTK_CERT_Load(ctx, Input(garbage)));
    EXPECT_EQ(toUtf8(direct.errorText()), errorText());
    // A text cut by the buffer's size, as GetErrorMsg cuts it.
    EXPECT_EQ(direct.errorText(8), errorText().substr(0, 7));

    ByteString digest;
    // No code is spelled out: the two ways only have to agree on how they refuse this algorithm
    // number.
    EXPECT_EQ(direct.hash(99, garbage, digest), CLTK_CRYPT_Hash(ctx, 99, Input(garbage), &out));
    EXPECT_EQ(toUtf8(direct.errorText()), errorText());
    EXPECT_TRUE(digest.empty());

    // A success leaves no text behind.
    load(makeHolder("after").certificate);
    EXPECT_EQ(direct.errorText(), "");
    // CLTK_CERT_GetValidity is told no sizes, so the caller alone answers for the room in these
    // arrays.
    char first[20];
    char second[20];
    ASSERT_EQ(CLTK_CERT_GetValidity(ctx, first, second), 0);
    ASSERT_EQ(direct.readValidity(from, to), 0);
    EXPECT_EQ(from, first);
    EXPECT_EQ(to, second);
}

TEST_F(FlatAndDirect, TheSessionsPublicKeyKeepsTheFlatBuffers) {
    // A 1024-bit modulus has 128 bytes, or 256 hexadecimal digits, and fits. A 4096-bit one has
    // 512 bytes, whose 1024 digits already fill the buffer and leave no room for a terminator.
    for (const int bits : {1024, 4096}) {
        const Holder holder = makeHolder("rsa", "-newkey rsa:" + std::to_string(bits));
        ASSERT_EQ(CLTK_CERT_Load(ctx, Input(holder.certificate)), 0);
        char algorithm[50] = {};
        std::vector<char> hex(1024);
        const int flatResult = CLTK_CERT_GetPubKey(ctx, algorithm, 1024, hex.data());

        // The session has a context of its own and must load the certificate again; the flat
        // call's error text stays in `ctx` for the comparison below.
        CToolkitSession session;
        ASSERT_EQ(session.LoadCert(holder.certificate), 0);
        std::string readAlgorithm;
        std::string readHex;
        const int result = session.GetPubKey(readAlgorithm, readHex);
        if (bits == 1024) {
            ASSERT_EQ(flatResult, 0);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(readAlgorithm, algorithm);
            EXPECT_EQ(readHex, hex.data());
        } else {
            // Its hexadecimal text does not fit the buffer of 1024 bytes.
            EXPECT_EQ(flatResult, cltk::kErrBufferTooSmall);
            // The session replaces the toolkit's code with its own but keeps the toolkit's text as
            // the detail message.
            EXPECT_EQ(result, keystead::storage::kNoPublicKey);
            EXPECT_EQ(toUtf8(session.GetErrorInfo().detailMessage.str()), errorText());
            EXPECT_TRUE(readHex.empty());
        }
    }
}

}  // namespace
}  // namespace test::storage

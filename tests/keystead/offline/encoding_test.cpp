// The DER that the manager's kit writes for small structures, against what openssl's generator
// writes from the same values.
#include <openssl/crmf.h>

#include <chrono>

#include "keystead/cltk/pkcs11/layout.h"
#include "keystead/kit/certificate.h"
#include "keystead/kit/cipher.h"
#include "keystead/kit/cmp/bodies.h"
#include "keystead/kit/cmp/session.h"
#include "keystead/kit/cms_parts.h"
#include "keystead/kit/cms_syntax.h"
#include "keystead/kit/digest.h"
#include "keystead/kit/enveloped_data.h"
#include "keystead/kit/error.h"
#include "keystead/kit/identity.h"
#include "keystead/kit/key_derivation.h"
#include "keystead/kit/keys.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/national_algorithms.h"
#include "keystead/kit/ocsp.h"
#include "keystead/kit/pkcs12.h"
#include "keystead/kit/signed_data.h"
#include "keystead/kit/time_stamp.h"
#include "platform/clock.h"
#include "tests/keystead/offline/toolkit.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace test::offline {
namespace {

namespace kit = keystead::kit;

// The DER that `openssl asn1parse -genconf` makes of `config`, whose value is in section "[v]".
ByteString generated(const std::string& config, const std::string& type = "SEQUENCE") {
    // The generator looks for `asn1` ahead of the first section, so `config` must open with a
    // section header. A SET comes out sorted as DER wants, while a SEQUENCE keeps the order of its
    // lines; "IMPLICIT:17U,SEQUENCE" therefore gives a SET's tag over an order of one's choice.
    // Each call overwrites generated.der, so a test that hands that file to another command must
    // do so before the next call.
    writeFile("generated.cnf", "asn1=" + type + ":v\n" + config);
    openssl("asn1parse -genconf generated.cnf -noout -out generated.der");
    return load("generated.der");
}

// The holder "pinned" as a Name, in section [name].
const std::string kName =
    "[name]\nc=SET:c\no=SET:o\ncn=SET:cn\n"
    "[c]\nc=SEQUENCE:cv\n[cv]\ntype=OID:countryName\nvalue=PRINTABLESTRING:KR\n"
    "[o]\no=SEQUENCE:ov\n[ov]\ntype=OID:organizationName\nvalue=UTF8:Test\n"
    "[cn]\ncn=SEQUENCE:cnv\n[cnv]\ntype=OID:commonName\nvalue=UTF8:pinned\n";

// A signing time and the attributes signed with it over "abc", in sections [time], [type] and
// [digest].
const std::string kAttributes =
    "[time]\ntype=OID:signingTime\nvalues=SET:time values\n"
    "[time values]\nat=UTCTIME:491231235959Z\n"
    "[type]\ntype=OID:contentType\nvalues=SET:type values\n"
    "[type values]\ntype=OID:pkcs7-data\n"
    "[digest]\ntype=OID:messageDigest\nvalues=SET:digest values\n"
    "[digest values]\ndigest=FORMAT:HEX,OCTETSTRING:"
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n";

// `written` is a function so that the kit runs inside the loop, under the trace that names the
// row. `config` is a finished string, so whatever it quotes has to exist before the table is
// built.
struct Row {
    const char* structure;
    std::function<ByteString()> written;
    std::string config;
};

TEST(Encoding, SmallStructuresAreTheDerOfAnOutsideGenerator) {
    // The serial number has its top bit set, so DER must put a zero byte in front, 02 03 00 80 01,
    // or it would read as negative. Most tests below use the same number for that reason.
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    const Holder ec = makeHolder("curved", "-newkey ec -pkeyopt ec_paramgen_curve:P-256");
    // The traditional form is the bare RSA key, which is what the OCTET STRING of a private key
    // with an algorithm in front of it holds.
    const std::string rsaKey =
        platform::toHex(platform::asBytes(openssl("rsa -in pinned.pem -outform der -traditional")));
    // The expected side is written out field by field and owes nothing to the kit. Two neighbours
    // differ in a detail that is easily lost: an RSA signature algorithm has NULL parameters, an
    // ECDSA one has none at all.
    const Row rows[] = {
        {"RSA signature algorithm",
         [&] { return kit::signatureAlgorithm(kit::PrivateKey(holder.key), kit::Digest::Sha256); },
         "[v]\nalgorithm=OID:sha256WithRSAEncryption\nparameters=NULL\n"},
        {"ECDSA signature algorithm",
         [&] { return kit::signatureAlgorithm(kit::PrivateKey(ec.key), kit::Digest::Sha256); },
         "[v]\nalgorithm=OID:ecdsa-with-SHA256\n"},
        {"cipher algorithm",
         [] {
             return kit::cipherAlgorithm(kit::Cipher::Seed,
                                         fromHex("000102030405060708090a0b0c0d0e0f"));
         },
         "[v]\nalgorithm=OID:1.2.410.200004.1.4\n"
         "iv=FORMAT:HEX,OCTETSTRING:000102030405060708090a0b0c0d0e0f\n"},
        {"VID",
         [] {
             // The digest algorithm in a VID is written without parameters, unlike the one that
             // digestAlgorithm() gives further down, which has NULL. Sharing one helper between
             // the two would change the bytes.
             const kit::Vid vid{kit::Digest::Sha256, fromHex("0a0b")};
             return vid.encoding();
         },
         "[v]\nalgorithm=SEQUENCE:a\nvalue=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:0a0b\n"
         "[a]\nalgorithm=OID:sha256\n"},
        {"private key with an identity random",
         [&] {
             // The random number becomes an attribute in the [0] set at the end of the key, as a
             // BIT STRING and not as the OCTET STRING that the other byte values here use.
             return kit::withIdentityRandom(kit::PrivateKey(holder.key), fromHex("01020300"))
                 .encoding();
         },
         "[v]\nversion=INTEGER:0\nalgorithm=SEQUENCE:a\nkey=FORMAT:HEX,OCTETSTRING:" + rsaKey +
             "\nattributes=IMPLICIT:0,SET:attributes\n"
             "[a]\nalgorithm=OID:rsaEncryption\nparameters=NULL\n"
             "[attributes]\nrandom=SEQUENCE:random\n"
             "[random]\ntype=OID:1.2.410.200004.10.1.1.3\nvalues=SET:values\n"
             "[values]\nvalue=FORMAT:HEX,BITSTRING:01020300\n"},
        {"private key without attributes",
         [&] {
             // The attribute is added and taken away again. The key had no other, so the whole [0]
             // field must go; an empty set left behind would not match.
             return kit::withIdentityRandom(kit::PrivateKey(holder.key), fromHex("01"))
                 .withoutAttribute(keystead::kit::oids::kRandomNumber)
                 .encoding();
         },
         "[v]\nversion=INTEGER:0\nalgorithm=SEQUENCE:a\nkey=FORMAT:HEX,OCTETSTRING:" + rsaKey +
             "\n[a]\nalgorithm=OID:rsaEncryption\nparameters=NULL\n"},
        {"digest algorithm", [] { return kit::digestAlgorithm(kit::Digest::Sha256); },
         "[v]\nalgorithm=OID:sha256\nparameters=NULL\n"},
        {"digest info",
         [] { return kit::digestInfo(kit::Digest::Sha256, platform::asBytes("abc")); },
         "[v]\nalgorithm=SEQUENCE:a\ndigest=FORMAT:HEX,OCTETSTRING:"
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
         "[a]\nalgorithm=OID:sha256\nparameters=NULL\n"},
        {"salt and iterations",
         [] {
             const kit::Stretching stretching{fromHex("0102030405060708"), 2048};
             return stretching.encoding();
         },
         "[v]\nsalt=FORMAT:HEX,OCTETSTRING:0102030405060708\niterations=INTEGER:2048\n"},
        {"salt and many iterations",
         [] {
             // 0x800000 fills three bytes with the top bit set and so needs a fourth, 02 04 00 80
             // 00 00. An empty salt is still written, as an OCTET STRING of length zero.
             const kit::Stretching stretching{ByteString(), 0x800000};
             return stretching.encoding();
         },
         "[v]\nsalt=OCTETSTRING:\niterations=INTEGER:0x800000\n"},
        {"RSA public key",
         [] {
             // The numbers come as plain magnitudes: the two leading zero bytes are dropped, and
             // the one that DER needs before C1 is put back, giving 02 03 00 C1 02. In the row
             // after this, 7f needs no such byte, and zero is written as one zero byte and not as
             // an empty INTEGER.
             return keystead::cltk::pkcs11::rsaPublicKey(fromHex("0000c102"), fromHex("010001"));
         },
         "[v]\nmodulus=INTEGER:0xC102\nexponent=INTEGER:0x010001\n"},
        {"RSA public key of small numbers",
         [] { return keystead::cltk::pkcs11::rsaPublicKey(fromHex("7f"), fromHex("00")); },
         "[v]\nmodulus=INTEGER:0x7f\nexponent=INTEGER:0\n"},
        {"issuer and serial number",
         [&] { return kit::Certificate(holder.certificate).issuerAndSerialNumber(); },
         "[v]\nissuer=SEQUENCE:name\nserial=INTEGER:0x8001\n" + kName},
        {"object set",
         [] {
             // The empty object in the middle must stay as an empty OCTET STRING, since leaving it
             // out would shift the index of the one after it.
             const ByteString objects[] = {fromHex("01"), ByteString(), fromHex("0203")};
             return kit::makeObjectSet(objects);
         },
         "[v]\na=FORMAT:HEX,OCTETSTRING:01\nb=OCTETSTRING:\n"
         "c=FORMAT:HEX,OCTETSTRING:0203\n"},
        {"time-stamp request",
         [] {
             // The nonce's bytes are used as the INTEGER's contents just as they are. Their top
             // bit is set, so the number is negative: 8a01020304050607 is minus 75FEFDFCFBFAF9F9.
             // Putting a zero byte in front would send another nonce.
             return kit::tsp::Request{kit::Digest::Sha256, fromHex("00ff"), "1.2.3.4",
                                      fromHex("8a01020304050607")}
                 .encode();
         },
         "[v]\nversion=INTEGER:1\nimprint=SEQUENCE:imprint\npolicy=OID:1.2.3.4\n"
         "nonce=INTEGER:-0x75FEFDFCFBFAF9F9\nask=BOOLEAN:TRUE\n"
         "[imprint]\nalgorithm=SEQUENCE:a\nhash=FORMAT:HEX,OCTETSTRING:00ff\n"
         "[a]\nalgorithm=OID:sha256\nparameters=NULL\n"},
        {"time-stamp request without a policy",
         [] {
             // An empty policy leaves its field out altogether. This nonce starts with 7f, so the
             // number stays positive.
             return kit::tsp::Request{kit::Digest::Sha1, fromHex("01"), "", fromHex("7f80")}
                 .encode();
         },
         "[v]\nversion=INTEGER:1\nimprint=SEQUENCE:imprint\nnonce=INTEGER:0x7f80\n"
         "ask=BOOLEAN:TRUE\n"
         "[imprint]\nalgorithm=SEQUENCE:a\nhash=FORMAT:HEX,OCTETSTRING:01\n"
         "[a]\nalgorithm=OID:sha1\nparameters=NULL\n"},
        {"time-stamp request with the smallest negative nonce",
         [] {
             // A single byte 80 is -128 in two's complement, where the sign depends on the only
             // byte there is.
             return kit::tsp::Request{kit::Digest::Sha1, fromHex("01"), "", fromHex("80")}.encode();
         },
         "[v]\nversion=INTEGER:1\nimprint=SEQUENCE:imprint\nnonce=INTEGER:-128\n"
         "ask=BOOLEAN:TRUE\n"
         "[imprint]\nalgorithm=SEQUENCE:a\nhash=FORMAT:HEX,OCTETSTRING:01\n"
         "[a]\nalgorithm=OID:sha1\nparameters=NULL\n"},
        {"empty object set", [] { return kit::makeObjectSet({}); }, "[v]\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.structure);
        EXPECT_EQ(row.written(), generated(row.config));
    }
    // Called for the file it leaves, not for its result: the commands below hash generated.der
    // twice, which is how the value of a VID comes from the identity number and the random bits.
    generated("[v]\nidn=PRINTABLESTRING:8001011234567\nrandom=FORMAT:HEX,BITSTRING:0a0b0c00\n");
    EXPECT_EQ(
        kit::Vid::compute(kit::Digest::Sha256, "8001011234567", fromHex("0a0b0c00")).value,
        ByteString(openssl("dgst -sha256 -binary generated.der | openssl dgst -sha256 -binary")));
    // An extra attribute to be signed, given to the signer as finished DER. The signer adds the
    // content type and the message digest of "abc" by itself.
    const ByteString signingTime = generated(
        "[v]\ntype=OID:signingTime\nvalues=SET:values\n[values]\nat=UTCTIME:491231235959Z\n");
    const kit::PendingSigner signer(kit::Certificate(holder.certificate), kit::Digest::Sha256,
                                    keystead::kit::oids::kData, platform::asBytes("abc"),
                                    std::vector{signingTime});
    // What gets signed is the attributes under the plain SET tag, although the message carries
    // them under [0]. The generator sorts a SET, so this also shows that the kit puts them into
    // DER's order.
    EXPECT_EQ(ByteString(signer.bytesToSign()),
              generated("[v]\ntime=SEQUENCE:time\ntype=SEQUENCE:type\ndigest=SEQUENCE:digest\n" +
                            kAttributes,
                        "SET"));
    // The signature is handed in from outside, so two fixed bytes are enough to pin the structure
    // around it.
    EXPECT_EQ(signer.compose(fromHex("0102")),
              generated("[v]\nversion=INTEGER:1\nsigner=SEQUENCE:signer\ndigest=SEQUENCE:d\n"
                        "attributes=IMPLICIT:0,SET:attributes\nsignature=SEQUENCE:s\n"
                        "value=FORMAT:HEX,OCTETSTRING:0102\n"
                        "[signer]\nissuer=SEQUENCE:name\nserial=INTEGER:0x8001\n" +
                        kName +
                        "[d]\nalgorithm=OID:sha256\nparameters=NULL\n"
                        "[s]\nalgorithm=OID:sha256WithRSAEncryption\nparameters=NULL\n"
                        "[attributes]\ntime=SEQUENCE:time\ntype=SEQUENCE:type\n"
                        "digest=SEQUENCE:digest\n" +
                        kAttributes));
    const size_t size = 2 * holder.certificate.size();
    // The header expected below has a two-byte length, 30 82 and then the size with its high byte
    // first. A size of 1600, for instance, would give 30 82 06 40. A larger size than two bytes
    // can hold would need another header, so the test stops here.
    ASSERT_LT(size, 0x10000U);
    const kit::Certificate certificate(holder.certificate);
    const kit::Certificate twice[] = {certificate, certificate};
    EXPECT_EQ(kit::makeCaList(twice), fromHex("3082") +
                                          ByteString(std::string{static_cast<char>(size >> 8),
                                                                 static_cast<char>(size & 0xFF)}) +
                                          holder.certificate + holder.certificate);
}

TEST(Encoding, ASignedTimeStampRequestSignsItsTimeAndItsCertificate) {
    const Holder holder = makeHolder("pinned");
    // 2049-12-31 23:59:59 UTC. X.509 and CMS write times up to the end of 2049 as UTCTime, with a
    // two-digit year, and later ones as GeneralizedTime, so this is the last second for which the
    // shorter form is right.
    const int64_t lastSecondOf2049 = 2'524'607'999;
    const auto message = kit::cms::readSignedData(
        kit::tsp::signRequest(fromHex("3000"), kit::Certificate(holder.certificate),
                              kit::PrivateKey(holder.key), lastSecondOf2049));
    const auto signer = kit::cms::readSignerInfo(message.signatures.signerInfos.at(0));
    // Must hold before the optional is dereferenced below, hence ASSERT and not EXPECT.
    ASSERT_TRUE(signer.signedAttributes);
    // The hash covers the whole certificate in DER. It belongs in the signing-certificate
    // attribute, which binds the signature to this very certificate.
    const std::string hash =
        platform::toHex(platform::asBytes(openssl("dgst -sha1 -binary pinned.der")));
    // Only these two attributes are looked for. Others may be there as well, in any order.
    EXPECT_THAT(
        *signer.signedAttributes,
        testing::IsSupersetOf(
            {generated("[v]\ntype=OID:signingTime\nvalues=SET:values\n"
                       "[values]\nat=UTCTIME:491231235959Z\n"),
             generated("[v]\ntype=OID:1.2.840.113549.1.9.16.2.12\nvalues=SET:values\n"
                       "[values]\nv=SEQUENCE:certificate\n[certificate]\ncerts=SEQUENCE:certs\n"
                       "[certs]\nid=SEQUENCE:id\n[id]\nhash=FORMAT:HEX,OCTETSTRING:" +
                       hash + "\n")}));
}

TEST(Encoding, ARecipientInfoNamesTheCertificateAndRsa) {
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    // The padding of RSA encryption is random, so two calls give different bytes. The encrypted
    // key is therefore read out of the result and put into the expected structure, and everything
    // around it is compared.
    const ByteString info =
        kit::makeRecipientInfo(kit::Certificate(holder.certificate), fromHex("000102030405060708"));
    writeFile("info.der", info.view());
    const std::string dump = openssl("asn1parse -inform der -in info.der");
    // The encrypted key is the last field, so the last dump in the listing is the one wanted.
    // `sizeof` counts the literal's terminating zero too, hence the minus one.
    const size_t at = dump.rfind("[HEX DUMP]:") + sizeof "[HEX DUMP]:" - 1;
    const std::string encryptedKey = dump.substr(at, dump.find('\n', at) - at);
    EXPECT_EQ(info, generated("[v]\nversion=INTEGER:0\nrecipient=SEQUENCE:recipient\n"
                              "algorithm=SEQUENCE:a\nkey=FORMAT:HEX,OCTETSTRING:" +
                              encryptedKey +
                              "\n[recipient]\nissuer=SEQUENCE:name\nserial=INTEGER:0x8001\n" +
                              kName + "[a]\nalgorithm=OID:rsaEncryption\nparameters=NULL\n"));
}

// An OCSP request's list and extensions, in sections [list] and [extensions].
const std::string kOcspRequestParts =
    "[list]\nrequest=SEQUENCE:request\n[request]\nid=SEQUENCE:id\n"
    "[id]\nalgorithm=SEQUENCE:sha1\nname=FORMAT:HEX,OCTETSTRING:0102\n"
    "key=FORMAT:HEX,OCTETSTRING:0304\nserial=INTEGER:-128\n"
    "[sha1]\nalgorithm=OID:sha1\nparameters=NULL\n"
    "[extensions]\nnonce=SEQUENCE:nonce\naccepted=SEQUENCE:accepted\n"
    "[nonce]\ntype=OID:1.3.6.1.5.5.7.48.1.2\nvalue=OCTWRAP,FORMAT:HEX,OCTETSTRING:0a0b0c\n"
    "[accepted]\ntype=OID:1.3.6.1.5.5.7.48.1.4\nvalue=OCTWRAP,SEQUENCE:types\n"
    "[types]\nbasic=OID:1.3.6.1.5.5.7.48.1.1\n";

TEST(Encoding, OcspRequestsAreTheDerOfAnOutsideGenerator) {
    // The serial number's bytes are used as the INTEGER's contents unchanged, so 80 has to appear
    // as -128 in the request.
    const kit::ocsp::CertId id{fromHex("0102"), fromHex("0304"), fromHex("80")};
    // Without a requester the outer SEQUENCE holds nothing but the part to be signed: no requestor
    // name and no signature.
    EXPECT_EQ(kit::ocsp::makeRequest(id, fromHex("0a0b0c"), std::nullopt),
              generated("[v]\ntbs=SEQUENCE:tbs\n[tbs]\nlist=SEQUENCE:list\n"
                        "extensions=EXPLICIT:2,SEQUENCE:extensions\n" +
                        kOcspRequestParts));

    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    const ByteString signedRequest = kit::ocsp::makeRequest(
        id, fromHex("0a0b0c"),
        kit::ocsp::Requester{kit::Certificate(holder.certificate), kit::PrivateKey(holder.key)});
    // With a requester, the name taken from its certificate goes ahead of the list, under [1] and,
    // as a directory name, under [4] inside it. The list and the extensions stay the same.
    const ByteString tbs = generated(
        "[v]\nrequestor=EXPLICIT:1,EXPLICIT:4,SEQUENCE:name\nlist=SEQUENCE:list\n"
        "extensions=EXPLICIT:2,SEQUENCE:extensions\n" +
        kName + kOcspRequestParts);
    writeFile("tbs.der", tbs.view());
    // This kind of RSA signature has no random part, so openssl's signature over the same bytes
    // must equal the one in the request.
    const std::string signature =
        platform::toHex(platform::asBytes(openssl("dgst -sha256 -sign pinned.pem tbs.der")));
    const ByteString signatureFields =
        generated("[v]\nalgorithm=SEQUENCE:a\nvalue=FORMAT:HEX,BITSTRING:" + signature +
                  "\n[a]\nalgorithm=OID:sha256WithRSAEncryption\nparameters=NULL\n");
    // The length of the SEQUENCE header to be cut off. Below 128 it is the tag and one length
    // byte; otherwise the low seven bits of the second byte tell how many more follow, so 30 82 hh
    // ll gives 2 + 2 = 4. It must go because in the request the certificate follows in the same
    // SEQUENCE, which makes the real header's length another one.
    const size_t header = (signatureFields[1] & 0x80) != 0 ? 2 + (signatureFields[1] & 0x7F) : 2;
    const std::string written(signedRequest.text());
    // Four bytes of outer header, 30 82 and two length bytes, come before the signed part. The
    // algorithm and signature must follow somewhere after it, and the certificate must be the very
    // end.
    EXPECT_EQ(written.find(tbs.text()), 4U);
    EXPECT_NE(written.find(signatureFields.text().substr(header)), std::string::npos);
    EXPECT_TRUE(written.ends_with(holder.certificate.text()));
    // The outer length counts what follows the header, so the four bytes are taken off before it
    // is compared.
    const size_t size = written.size() - 4;
    EXPECT_EQ(written.substr(0, 4),
              (fromHex("3082") + ByteString(std::string{static_cast<char>(size >> 8),
                                                        static_cast<char>(size & 0xFF)}))
                  .text());
}

TEST(Encoding, AnOcspRequestThatCannotBeMadeIsAnErrorThatFreesNothingTwice) {
    // A serial number without contents is no INTEGER.
    const kit::ocsp::CertId id{fromHex("0102"), fromHex("0304"), {}};
    EXPECT_THROW(kit::ocsp::makeRequest(id, fromHex("0a0b0c"), std::nullopt), kit::Error);
}

// The hex digits of a big-endian number, for the generator's INTEGER:0x.
std::string hexNumber(keystead::kit::ByteView magnitude) {
    return "0x" + platform::toHex(magnitude);
}

TEST(Encoding, KcdsaKeysAndSignaturesAreTheDerOfAnOutsideGenerator) {
    SKIP_WITHOUT_SHARED_DATA();
    namespace der = kit::der;
    // Searched from the top, so the first set of numbers in the file is used. The values stay hex
    // text here, because the generator takes them as such after "INTEGER:0x".
    const std::string example = readText(sharedData("kcdsa/ttak-ko-12.0001-r4.txt"));
    const auto value = [&](const std::string& name) {
        const size_t start = example.find("\n" + name + " = ") + name.size() + 4;
        return example.substr(start, example.find('\n', start) - start);
    };
    const std::string domain =
        "[a]\nalgorithm=OID:1.2.410.200004.1.21\nparameters=SEQUENCE:d\n"
        "[d]\np=INTEGER:0x" +
        value("P") + "\nq=INTEGER:0x" + value("Q") + "\ng=INTEGER:0x" + value("G") + "\n";
    // Only the private number X and the domain go in. To match the next expectation,
    // kcdsaPublicKey() has to compute Y from them, and Y must come out as the standard's example
    // has it.
    const kit::PrivateKey key(
        generated("[v]\nversion=INTEGER:0\nalgorithm=SEQUENCE:a\nkey=OCTWRAP,INTEGER:0x" +
                  value("X") + "\n" + domain));
    EXPECT_EQ(kit::kcdsaPublicKey(key).encoding(),
              generated("[v]\nalgorithm=SEQUENCE:a\nkey=BITWRAP,INTEGER:0x" + value("Y") + "\n" +
                        domain));

    // A KCDSA signature uses a fresh random number, so its bytes can't be known beforehand. Its
    // two values are read and written again by the generator, which checks the encoding: R as a
    // BIT STRING of fixed bytes, S as the shortest INTEGER. Whether the signature verifies is not
    // asked here.
    const ByteString signature = kit::signKcdsa(key, kit::Digest::Sha256, platform::asBytes("abc"));
    const auto fields = der::readFields(signature, 2, 2);
    EXPECT_EQ(
        signature,
        generated("[v]\nr=FORMAT:HEX,BITSTRING:" + platform::toHex(der::readBitString(fields[0])) +
                  "\ns=INTEGER:" + hexNumber(der::readUnsignedInteger(fields[1])) + "\n"));

    // The same way round for a newly generated key: P, Q, G and the private number are read back,
    // and the generator's form of them must equal the kit's, with no surplus or absent leading
    // zero byte.
    const kit::PrivateKey generatedKey = kit::generateKcdsaKey();
    const auto numbers = der::readFields(generatedKey.algorithm().parameters, 3, 3);
    const auto number = [&](size_t i) { return hexNumber(der::readUnsignedInteger(numbers[i])); };
    EXPECT_EQ(
        generatedKey.encoding(),
        generated("[v]\nversion=INTEGER:0\nalgorithm=SEQUENCE:a\nkey=OCTWRAP,INTEGER:" +
                  hexNumber(der::readUnsignedInteger(generatedKey.octets())) +
                  "\n[a]\nalgorithm=OID:1.2.410.200004.1.21\nparameters=SEQUENCE:d\n"
                  "[d]\np=INTEGER:" +
                  number(0) + "\nq=INTEGER:" + number(1) + "\ng=INTEGER:" + number(2) + "\n"));
}

// A PFX of one pair and one CA certificate, every field, cipher-text and MAC computed by openssl.
TEST(Encoding, PfxFilesAreTheDerOfAnOutsideGenerator) {
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    const Holder ca = makeHolder("authority");
    // "abc" in the form that PKCS #12 derives keys from: two bytes to a character, high byte
    // first, and a two-byte zero at the end.
    const std::string bmpPassword = "0061006200630000";
    const auto hex = [](ByteView bytes) { return platform::toHex(bytes); };
    // The salts are not random: each is the start of the SHA-1 digest of the bytes it protects, 8
    // bytes for a cipher and 20 for the MAC. That is why a whole file can be compared, and why
    // each plain text must be written to its file before its salt is asked for.
    const auto first = [&](const std::string& file, size_t size) {
        const std::string sha1 = openssl("dgst -sha1 -binary " + file);
        return hex(platform::asBytes(sha1.substr(0, size)));
    };
    // PKCS #12 derives different bytes from one password by the purpose number `id`: 1 gives a
    // cipher key, 2 an IV and 3 a MAC key.
    const auto pkcs12Key = [&](int id, size_t size, const std::string& salt, int iterations) {
        std::string key =
            openssl("kdf -binary -keylen " + std::to_string(size) +
                    " -kdfopt digest:SHA1 -kdfopt hexpass:" + bmpPassword +
                    " -kdfopt hexsalt:" + salt + " -kdfopt iter:" + std::to_string(iterations) +
                    " -kdfopt id:" + std::to_string(id) + " PKCS12KDF");
        return hex(platform::asBytes(key));
    };
    const auto encrypted = [&](const std::string& file, const std::string& cipher, size_t keySize,
                               const std::string& salt) {
        // Naming a provider stops openssl from loading the default one by itself, so both are
        // named: RC2 with 40 bits is only in the legacy one. The key and the IV come from the same
        // salt and 2000 iterations, and the IV has 8 bytes for both ciphers used.
        return hex(platform::asBytes(
            openssl("enc -provider legacy -provider default -" + cipher + " -in " + file + " -K " +
                    pkcs12Key(1, keySize, salt, 2000) + " -iv " + pkcs12Key(2, 8, salt, 2000))));
    };
    // The local key ID. The private key and its own certificate carry the same value, which is how
    // a reader finds out that they belong together.
    const std::string keyId =
        "[id]\ntype=OID:1.2.840.113549.1.9.21\nvalues=SET:idv\n"
        "[idv]\nv=FORMAT:HEX,OCTETSTRING:01000000\n";

    writeFile("key.der", holder.key.view());
    const std::string keySalt = first("key.der", 8);
    // The key's bag is encrypted by itself, with triple DES and a 24-byte key. This is why the
    // content that holds it can stay plain data further down.
    const ByteString keySafe = generated(
        "[v]\nbag=SEQUENCE:bag\n"
        "[bag]\ntype=OID:1.2.840.113549.1.12.10.1.2\nvalue=EXPLICIT:0,SEQUENCE:shrouded\n"
        "attributes=SET:attributes\n[attributes]\nid=SEQUENCE:id\n" +
        keyId + "[shrouded]\nalgorithm=SEQUENCE:a\ncipher=FORMAT:HEX,OCTETSTRING:" +
        encrypted("key.der", "des-ede3-cbc", 24, keySalt) +
        "\n[a]\nalgorithm=OID:1.2.840.113549.1.12.1.3\nparameters=SEQUENCE:p\n"
        "[p]\nsalt=FORMAT:HEX,OCTETSTRING:" +
        keySalt + "\niterations=INTEGER:2000\n");

    // The holder's certificate has the key ID, while the CA's has no attributes at all, not even
    // an empty set. The result goes to a file because both the salt and the cipher-text are made
    // from it.
    writeFile("certificates.der",
              generated("[v]\nmine=SEQUENCE:mine\ntheirs=SEQUENCE:theirs\n"
                        "[mine]\ntype=OID:1.2.840.113549.1.12.10.1.3\n"
                        "value=EXPLICIT:0,SEQUENCE:minev\nattributes=SET:attributes\n"
                        "[attributes]\nid=SEQUENCE:id\n" +
                        keyId +
                        "[minev]\ntype=OID:1.2.840.113549.1.9.22.1\n"
                        "value=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:" +
                        hex(holder.certificate) +
                        "\n[theirs]\ntype=OID:1.2.840.113549.1.12.10.1.3\n"
                        "value=EXPLICIT:0,SEQUENCE:theirsv\n"
                        "[theirsv]\ntype=OID:1.2.840.113549.1.9.22.1\n"
                        "value=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:" +
                        hex(ca.certificate) + "\n")
                  .view());
    const std::string certificateSalt = first("certificates.der", 8);
    // The two contents are protected differently: the key's content is plain, as its bag is
    // encrypted already, while the certificates are encrypted as a whole with a 5-byte RC2 key.
    const ByteString safe = generated(
        "[v]\nkeys=SEQUENCE:keys\ncertificates=SEQUENCE:certificates\n"
        "[keys]\ntype=OID:pkcs7-data\nvalue=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:" +
        hex(keySafe) +
        "\n[certificates]\ntype=OID:pkcs7-encryptedData\nvalue=EXPLICIT:0,SEQUENCE:e\n"
        "[e]\nversion=INTEGER:0\ninfo=SEQUENCE:info\n"
        "[info]\ntype=OID:pkcs7-data\nalgorithm=SEQUENCE:a\n"
        "cipher=IMPLICIT:0,FORMAT:HEX,OCTETSTRING:" +
        encrypted("certificates.der", "rc2-40-cbc", 5, certificateSalt) +
        "\n[a]\nalgorithm=OID:1.2.840.113549.1.12.1.6\nparameters=SEQUENCE:p\n"
        "[p]\nsalt=FORMAT:HEX,OCTETSTRING:" +
        certificateSalt + "\niterations=INTEGER:2000\n");

    writeFile("safe.der", safe.view());
    const std::string macSalt = first("safe.der", 20);
    // The MAC covers the bytes inside the OCTET STRING, without its header, and its key is derived
    // with 1024 iterations and not the 2000 of the ciphers.
    const std::string mac =
        hex(platform::asBytes(openssl("dgst -sha1 -binary -mac HMAC -macopt hexkey:" +
                                      pkcs12Key(3, 20, macSalt, 1024) + " safe.der")));
    const ByteString pfx = generated(
        "[v]\nversion=INTEGER:3\nsafe=SEQUENCE:safe\nmac=SEQUENCE:mac\n"
        "[safe]\ntype=OID:pkcs7-data\nvalue=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:" +
        hex(safe) + "\n[mac]\ndigest=SEQUENCE:digest\nsalt=FORMAT:HEX,OCTETSTRING:" + macSalt +
        "\niterations=INTEGER:1024\n"
        "[digest]\nalgorithm=SEQUENCE:a\nvalue=FORMAT:HEX,OCTETSTRING:" +
        mac + "\n[a]\nalgorithm=OID:sha1\nparameters=NULL\n");

    // The first list holds the pair, the second the CA certificate. The order of the two
    // certificate bags above depends on it.
    const kit::PfxContents contents{
        {{kit::Certificate(holder.certificate), kit::PrivateKey(holder.key)}},
        {kit::Certificate(ca.certificate)}};
    EXPECT_EQ(kit::makePfx(contents, "abc"), pfx);
}

TEST(Encoding, CmpConfirmationsAndRevocationsAreTheDerOfAnOutsideGenerator) {
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    const Holder other = makeHolder("other", "-set_serial 0x7f");
    const kit::Certificate certificate(holder.certificate);
    const std::string hash =
        platform::toHex(platform::asBytes(openssl("dgst -sha256 -binary pinned.der")));
    // 300 is 01 2C and needs two content bytes, so an identifier cut to one byte would show. The
    // hash is the same twice, since both entries have the same certificate.
    const kit::cmp::CertifiedPair pairs[] = {{0, certificate, {}}, {300, certificate, {}}};
    EXPECT_EQ(kit::cmp::encodeConfirmation(pairs),
              generated("[v]\nfirst=SEQUENCE:first\nsecond=SEQUENCE:second\n"
                        "[first]\nhash=FORMAT:HEX,OCTETSTRING:" +
                        hash +
                        "\nid=INTEGER:0\n"
                        "[second]\nhash=FORMAT:HEX,OCTETSTRING:" +
                        hash + "\nid=INTEGER:300\n"));

    const kit::Certificate certificates[] = {certificate, kit::Certificate(other.certificate)};
    // Reason 1 becomes a BIT STRING in which bit 1 is set, counted from the top: 0100 0000 0000
    // 0000 is 40 00. The template holds nothing but the serial number, and 0x7f, unlike 0x8001,
    // needs no zero byte in front.
    EXPECT_EQ(kit::cmp::encodeRevocations(certificates, 1),
              generated("[v]\nfirst=SEQUENCE:first\nsecond=SEQUENCE:second\n"
                        "[first]\ntemplate=SEQUENCE:t1\nreason=FORMAT:HEX,BITSTRING:4000\n"
                        "[t1]\nserial=IMPLICIT:1,INTEGER:0x8001\n"
                        "[second]\ntemplate=SEQUENCE:t2\nreason=FORMAT:HEX,BITSTRING:4000\n"
                        "[t2]\nserial=IMPLICIT:1,INTEGER:0x7f\n"));
}

// The salt is random: it is taken from the message, and all else about it is pinned.
TEST(Encoding, CmpPasswordBasedMacParametersAreTheDerOfAnOutsideGenerator) {
    namespace der = kit::der;
    kit::cmp::Session session("reference", "code");
    const ByteString message = session.makeRequest(kit::cmp::BodyType::Genm, fromHex("3000"));
    // The version, the two names and the time come before the protection algorithm, which puts it
    // at index 4 under tag [1].
    const auto header = der::readFields(der::readFields(message, 3, 4)[0], 5, 12);
    const der::Algorithm algorithm = der::readAlgorithm(der::readExplicit(1, header[4]));
    EXPECT_EQ(algorithm.oid, "1.2.840.113533.7.66.13");
    const ByteString salt = der::readOctetString(der::readFields(algorithm.parameters, 4, 4)[0]);
    // Checked apart from the comparison below, which takes the salt from the message and would
    // accept one of any length.
    EXPECT_EQ(salt.size(), 16U);
    // Both inner algorithms are written without parameters, not with NULL.
    EXPECT_EQ(algorithm.parameters,
              generated("[v]\nsalt=FORMAT:HEX,OCTETSTRING:" + platform::toHex(salt) +
                        "\nowf=SEQUENCE:owf\ncount=INTEGER:1024\nmac=SEQUENCE:mac\n"
                        "[owf]\nalgorithm=OID:sha256\n"
                        "[mac]\nalgorithm=OID:1.3.6.1.5.5.8.1.2\n"));
}

TEST(Encoding, CmpProofsOfPossessionAndGeneralMessagesAreTheDerOfAnOutsideGenerator) {
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    const kit::PublicKey key = kit::PrivateKey(holder.key).publicKey();
    // Begins with a newline so that it can follow a section name put in front: "[v]" when the
    // input is expected alone, "[input]" when it is part of the proof. The sender is a single
    // blank, and the quotes keep the configuration reader from trimming it away.
    const std::string fields =
        "\nsender=EXPLICIT:0,IMPLICIT:1,IA5STRING:\" \"\nkey=SEQUENCE:spki\n"
        "[spki]\nalgorithm=SEQUENCE:rsa\nkey=FORMAT:HEX,BITSTRING:" +
        platform::toHex(
            platform::asBytes(openssl("rsa -in pinned.pem -RSAPublicKey_out -outform der"))) +
        "\n[rsa]\nalgorithm=OID:rsaEncryption\nparameters=NULL\n";
    // makePop() gives the bytes to be signed, a SEQUENCE with its usual tag. composePop() wraps
    // the same fields together with the signature and gives them the tag [0], so the signed bytes
    // and the sent ones differ in the first byte.
    EXPECT_EQ(kit::cmp::makePop(key), generated("[v]" + fields));
    EXPECT_EQ(kit::cmp::composePop(key, fromHex("0102")),
              generated("[v]\ninput=IMPLICIT:0,SEQUENCE:input\nalgorithm=SEQUENCE:a\n"
                        "signature=FORMAT:HEX,BITSTRING:0102\n"
                        "[a]\nalgorithm=OID:sha1WithRSAEncryption\nparameters=NULL\n" +
                            std::string("[input]") + fields,
                        "IMPLICIT:1,SEQUENCE"));
    // A question has only a type; the field for the value is left out.
    EXPECT_EQ(kit::cmp::askForCaCertificate(),
              generated("[v]\nitav=SEQUENCE:itav\n[itav]\ntype=OID:1.3.6.1.5.5.7.4.1\n"));
}

// The cipher-text is random: openssl decrypts the one in the message, and all else is pinned.
TEST(Encoding, CmpEncryptedVidsAreTheDerOfAnOutsideGenerator) {
    namespace der = kit::der;
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    const ByteString written = kit::cmp::makeEncryptedVid(kit::Certificate(holder.certificate),
                                                          "8001011234567", fromHex("0a0b0c00"));
    // The four fields are tagged [1] to [4], so the cipher-text is the last. As with the VID,
    // SHA-1 is named without parameters here while RSA has NULL.
    const auto fields = der::readFields(written, 4, 4);
    const ByteString cipherText = der::readOctetString(der::readExplicit(4, fields[3]));
    EXPECT_EQ(written, generated("[v]\nhash=EXPLICIT:1,SEQUENCE:sha1\nkey=EXPLICIT:2,SEQUENCE:rsa\n"
                                 "recipient=EXPLICIT:3,SEQUENCE:recipient\n"
                                 "cipher=EXPLICIT:4,FORMAT:HEX,OCTETSTRING:" +
                                 platform::toHex(cipherText) +
                                 "\n[sha1]\nalgorithm=OID:sha1\n"
                                 "[rsa]\nalgorithm=OID:rsaEncryption\nparameters=NULL\n"
                                 "[recipient]\nissuer=SEQUENCE:name\nserial=INTEGER:0x8001\n" +
                                 kName));

    // Leaves the identity number and the random bits in generated.der for the double SHA-1 below.
    // It has to run after the comparison above and before the one that follows, because both write
    // the same file.
    generated("[v]\nidn=PRINTABLESTRING:8001011234567\nrandom=FORMAT:HEX,BITSTRING:0a0b0c00\n");
    const std::string vid = platform::toHex(platform::asBytes(
        openssl("dgst -sha1 -binary generated.der | openssl dgst -sha1 -binary")));
    writeFile("cipher.bin", cipherText.view());
    // Taking the cipher-text from the message shows nothing about its contents, so openssl opens
    // it with the private key. Inside must be the VID and the random bits from which the receiver
    // can compute it again.
    EXPECT_EQ(ByteString(openssl("pkeyutl -decrypt -inkey pinned.pem -in cipher.bin")),
              generated("[v]\nvid=SEQUENCE:vid\nrandom=FORMAT:HEX,BITSTRING:0a0b0c00\n"
                        "[vid]\nalgorithm=SEQUENCE:sha1\nvalue=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:" +
                        vid + "\n[sha1]\nalgorithm=OID:sha1\n"));
}

// A Name of C=KR, O=Test and CN=`cn`, in section `section`.
std::string nameSection(const std::string& section, const std::string& cn) {
    // Each helper section gets the name as a prefix, such as "ca name cv". So this Name and the
    // one in kName, which uses the bare "c" and "cv", can stand in one configuration without
    // overwriting each other.
    const std::string s = section;
    return "[" + s + "]\nc=SET:" + s + " c\no=SET:" + s + " o\ncn=SET:" + s + " cn\n[" + s +
           " c]\nc=SEQUENCE:" + s + " cv\n[" + s +
           " cv]\ntype=OID:countryName\nvalue=PRINTABLESTRING:KR\n[" + s + " o]\no=SEQUENCE:" + s +
           " ov\n[" + s + " ov]\ntype=OID:organizationName\nvalue=UTF8:Test\n[" + s +
           " cn]\ncn=SEQUENCE:" + s + " cnv\n[" + s +
           " cnv]\ntype=OID:commonName\nvalue=UTF8:" + cn + "\n";
}

// The public key of the holder "pinned" as a SubjectPublicKeyInfo, in section [spki].
std::string pinnedKeySection() {
    // Reads pinned.pem, so makeHolder("pinned") must have run earlier in the same test.
    return "[spki]\nalgorithm=SEQUENCE:rsa\nkey=FORMAT:HEX,BITSTRING:" +
           platform::toHex(
               platform::asBytes(openssl("rsa -in pinned.pem -RSAPublicKey_out -outform der"))) +
           "\n[rsa]\nalgorithm=OID:rsaEncryption\nparameters=NULL\n";
}

TEST(Encoding, CmpCertificateRequestsAreTheDerOfAnOutsideGenerator) {
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    const kit::Certificate certificate(holder.certificate);
    const kit::PublicKey key = certificate.publicKey();
    // The three requests cover the optional fields: the first has a key, its proof and a VID, the
    // second has controls and no key, and the third has nothing but its identifier. The first
    // keeps the default identifier, which must be written as 0.
    kit::cmp::CertificateRequest requests[3];
    requests[0].key = kit::cmp::ProvenKey{key, kit::cmp::composePop(key, fromHex("0102"))};
    // Finished DER, a SEQUENCE of the INTEGER 5, which goes into the registration information
    // unread.
    requests[0].encryptedVid = fromHex("3003020105");
    requests[1].id = kit::cmp::kKmRequest;
    // Without a key of its own the request gets an empty template and no proof. The predecessor
    // and the key to encipher for become two controls, in that order whatever the order of
    // assignment.
    requests[1].encipherFor = key;
    requests[1].predecessor = certificate;
    requests[2].id = 300;
    // The third request has no controls and no registration, and these fields must be absent, not
    // present and empty. The template is always there, empty if need be.
    EXPECT_EQ(kit::cmp::encodeRequests(requests),
              generated("[v]\nsigning=SEQUENCE:signing\nkm=SEQUENCE:km\nother=SEQUENCE:other\n"
                        "[signing]\nrequest=SEQUENCE:signing request\n"
                        "pop=IMPLICIT:1,SEQUENCE:pop\nregistration=SEQUENCE:registration\n"
                        "[signing request]\nid=INTEGER:0\ntemplate=SEQUENCE:key template\n"
                        "[key template]\nkey=IMPLICIT:6,SEQUENCE:spki\n"
                        "[pop]\ninput=IMPLICIT:0,SEQUENCE:input\nalgorithm=SEQUENCE:sha1 rsa\n"
                        "signature=FORMAT:HEX,BITSTRING:0102\n"
                        "[input]\nsender=EXPLICIT:0,IMPLICIT:1,IA5STRING:\" \"\n"
                        "key=SEQUENCE:spki\n"
                        "[sha1 rsa]\nalgorithm=OID:sha1WithRSAEncryption\nparameters=NULL\n"
                        "[registration]\nvid=SEQUENCE:vid\n"
                        "[vid]\ntype=OID:1.2.410.200004.10.1.1.2\nvalue=SEQUENCE:vid value\n"
                        "[vid value]\nnumber=INTEGER:5\n"
                        "[km]\nrequest=SEQUENCE:km request\n"
                        "[km request]\nid=INTEGER:1\ntemplate=SEQUENCE\n"
                        "controls=SEQUENCE:controls\n"
                        "[controls]\nold=SEQUENCE:old\nencipher=SEQUENCE:encipher\n"
                        "[old]\ntype=OID:1.3.6.1.5.5.7.5.1.5\nvalue=SEQUENCE:old id\n"
                        "[old id]\nissuer=EXPLICIT:4,SEQUENCE:name\nserial=INTEGER:0x8001\n"
                        "[encipher]\ntype=OID:1.3.6.1.5.5.7.5.1.6\nvalue=SEQUENCE:spki\n"
                        "[other]\nrequest=SEQUENCE:other request\n"
                        "[other request]\nid=INTEGER:300\ntemplate=SEQUENCE\n" +
                        kName + pinnedKeySection()));
    // An empty list is an error and does not turn into a message that asks for nothing.
    EXPECT_THROW(kit::cmp::encodeRequests({}), kit::Error);
}

// What is random in a CMP message (the transaction, the nonce, a MAC's salt) is taken from it, and
// all else is pinned.
struct Drawn {
    // Kept as hex digits, like the nonce, because both are pasted into the generator's text. The
    // protection stays as bytes, since it is compared directly.
    std::string transaction;
    std::string nonce;
    ByteString protection;
};

Drawn drawnFrom(const ByteString& message) {
    namespace der = kit::der;
    // Exactly three fields are wanted, header, body and protection, so a message without
    // protection fails here and never reaches the comparison.
    const auto fields = der::readFields(message, 3, 3);
    Drawn drawn{{}, {}, der::readBitString(der::readExplicit(0, fields[2]))};
    // Seven fields are the least: version, sender, recipient, time, algorithm, transaction and
    // nonce. The key identifier and the answered nonce can make it nine.
    const auto header = der::readFields(fields[0], 7, 9);
    // After the version and the names, which are [4] too.
    for (const ByteString& field : std::span(header).subspan(3)) {
        // Fields with other tags are passed over. If a wanted one is absent its string stays
        // empty, which the callers notice when they compare.
        if (der::hasTag(field, der::constructedTag(4))) {
            drawn.transaction = platform::toHex(der::readOctetString(der::readExplicit(4, field)));
        } else if (der::hasTag(field, der::constructedTag(5))) {
            drawn.nonce = platform::toHex(der::readOctetString(der::readExplicit(5, field)));
        }
    }
    return drawn;
}

// The fields of a PKIHeader from the protection algorithm on, in section [header]; `kid` and
// `recipNonce` are left out when empty.
std::string headerFields(const Drawn& drawn, const std::string& kid,
                         const std::string& recipNonce = "") {
    // The time is fixed, so the clock must be set by setClockTo2030() before the message is made.
    // The version and names are left to the caller, because they differ between the tests.
    return "time=EXPLICIT:0,GENTIME:20300102030405Z\nalgorithm=EXPLICIT:1,SEQUENCE:protection\n" +
           (kid.empty() ? "" : "kid=EXPLICIT:2,FORMAT:HEX,OCTETSTRING:" + kid + "\n") +
           "transaction=EXPLICIT:4,FORMAT:HEX,OCTETSTRING:" + drawn.transaction +
           "\nnonce=EXPLICIT:5,FORMAT:HEX,OCTETSTRING:" + drawn.nonce + "\n" +
           (recipNonce.empty()
                ? ""
                : "recipNonce=EXPLICIT:6,FORMAT:HEX,OCTETSTRING:" + recipNonce + "\n");
}

void setClockTo2030(platform::ManualClock& clock) {
    using namespace std::chrono;
    // GoogleTest's ASSERT leaves only this helper when it fails, not the test that called it.
    // set() gives a value that tests false when it succeeds.
    ASSERT_FALSE(clock.set(sys_days(year(2030) / 1 / 2) + hours(3) + minutes(4) + seconds(5)));
}

TEST(Encoding, CmpMessagesUnderAMacAreTheDerOfAnOutsideGenerator) {
    namespace der = kit::der;
    using kit::cmp::BodyType;
    // Set before the first message and kept alive for the rest of the test, so that the time in
    // each header is the one that headerFields() writes.
    platform::ManualClock clock;
    setClockTo2030(clock);
    // Each row pairs a message type with the tag its body must have. The empty references check
    // that the key identifier is then left out, and a given one appears as its plain bytes: "12"
    // is 3132.
    const struct {
        BodyType type;
        int tag;
        std::string reference;
    } cases[] = {{BodyType::Ir, 0, "reference"}, {BodyType::Kur, 7, ""},
                 {BodyType::Krr, 9, "r"},        {BodyType::Rr, 11, ""},
                 {BodyType::Genm, 21, "genm"},   {BodyType::CertConf, 24, "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        kit::cmp::Session session(c.reference, "code");
        const ByteString message = session.makeRequest(c.type, fromHex("3003020105"));
        const Drawn drawn = drawnFrom(message);
        // 32 hex digits are 16 bytes. The sizes need a check of their own, because the comparison
        // takes both values from the message.
        EXPECT_EQ(drawn.transaction.size(), 32U);
        EXPECT_EQ(drawn.nonce.size(), 32U);
        // The protection algorithm's parameters, read out of the message. They are needed twice:
        // for the salt in the expected header and, as they are, for OpenSSL's MAC.
        const ByteString parameters =
            der::readAlgorithm(
                der::readExplicit(1, der::readFields(der::readFields(message, 3, 3)[0], 7, 9)[4]))
                .parameters;
        const std::string salt =
            platform::toHex(der::readOctetString(der::readFields(parameters, 4, 4)[0]));
        const std::string fields =
            "[header]\npvno=INTEGER:2\nsender=EXPLICIT:4,SEQUENCE\n"
            "recipient=EXPLICIT:4,SEQUENCE\n" +
            headerFields(drawn, platform::toHex(platform::asBytes(c.reference))) +
            "[protection]\nalgorithm=OID:1.2.840.113533.7.66.13\nparameters=SEQUENCE:pbm\n"
            "[pbm]\nsalt=FORMAT:HEX,OCTETSTRING:" +
            salt +
            "\nowf=SEQUENCE:owf\ncount=INTEGER:1024\nmac=SEQUENCE:mac\n"
            "[owf]\nalgorithm=OID:sha256\n[mac]\nalgorithm=OID:1.3.6.1.5.5.8.1.2\n"
            "[body]\nnumber=INTEGER:5\n";
        const std::string body = "body=EXPLICIT:" + std::to_string(c.tag) + ",SEQUENCE:body\n";
        // The MAC covers the header and the body as a SEQUENCE of their own. That SEQUENCE is not
        // in the message, where the protection follows in the same outer one, so it has to be
        // generated separately.
        const ByteString protectedPart = generated("[v]\nheader=SEQUENCE:header\n" + body + fields);

        // OpenSSL's own password-based MAC of the protected part.
        const uint8_t* next = parameters.data();
        const kit::Handle<OSSL_CRMF_PBMPARAMETER, OSSL_CRMF_PBMPARAMETER_free> pbm(
            d2i_OSSL_CRMF_PBMPARAMETER(nullptr, &next, static_cast<long>(parameters.size())));
        ASSERT_TRUE(pbm);
        unsigned char* mac = nullptr;
        size_t macSize = 0;
        // The 4 is the length of "code", without a terminating zero. OpenSSL allocates the result,
        // and the caller has to free it.
        ASSERT_EQ(OSSL_CRMF_pbm_new(nullptr, nullptr, pbm.get(), protectedPart.data(),
                                    protectedPart.size(), platform::asBytes("code").data(), 4, &mac,
                                    &macSize),
                  1);
        // The bytes are copied first, since they are used twice after the buffer is freed.
        const ByteString expectedMac(ByteView(mac, macSize));
        OPENSSL_free(mac);
        // Compared before the whole message, so that a wrong MAC can be told from a wrong
        // encoding.
        EXPECT_EQ(drawn.protection, expectedMac);
        EXPECT_EQ(message, generated("[v]\nheader=SEQUENCE:header\n" + body +
                                     "protection=EXPLICIT:0,FORMAT:HEX,BITSTRING:" +
                                     platform::toHex(expectedMac) + "\n" + fields));
    }
}

// The second request answers the nonce of the reply to the first.
TEST(Encoding, SignedCmpMessagesAreTheDerOfAnOutsideGenerator) {
    using kit::cmp::BodyType;
    makeHolder("ca");
    makeHolder("pinned");
    // The certificate is issued by "ca" for the key of "pinned", so its subject and its issuer
    // differ. With a self-signed one, a sender and a recipient that had been swapped would go
    // unnoticed.
    openssl(
        "req -new -key pinned.pem -subj /C=KR/O=Test/CN=pinned -config req.cnf -out pinned.csr");
    openssl(
        "x509 -req -in pinned.csr -CA ca.crt -CAkey ca.pem -set_serial 0x8001 -outform der "
        "-out issued.der");
    const kit::Certificate certificate(load("issued.der"));
    platform::ManualClock clock;
    setClockTo2030(clock);
    std::vector<ByteString> signedParts;
    // The signing function notes what it is asked to sign and answers with two fixed bytes, so the
    // protection is known in advance. `signedParts` is declared before the session because the
    // function keeps a reference to it.
    kit::cmp::Session session(certificate, [&](ByteView data) {
        signedParts.emplace_back(data);
        return fromHex("0a0b");
    });
    session.nameAfter(certificate);
    const std::string names =
        "[header]\npvno=INTEGER:2\nsender=EXPLICIT:4,SEQUENCE:name\n"
        "recipient=EXPLICIT:4,SEQUENCE:ca name\n";
    const std::string sections =
        "[protection]\nalgorithm=OID:sha1WithRSAEncryption\nparameters=NULL\n"
        "[body]\nnumber=INTEGER:5\n" +
        kName + nameSection("ca name", "ca");

    const ByteString first = session.makeRequest(BodyType::Kur, fromHex("3003020105"));
    const Drawn drawnFirst = drawnFrom(first);
    // The key identifier is the contents of the serial number's INTEGER, with the zero byte that
    // DER puts before 80: 00 80 01.
    const std::string firstFields = names + headerFields(drawnFirst, "008001") + sections;
    // One message means one signature. The check also guards the index in the next line.
    ASSERT_EQ(signedParts.size(), 1U);
    EXPECT_EQ(
        signedParts[0],
        generated("[v]\nheader=SEQUENCE:header\nbody=EXPLICIT:7,SEQUENCE:body\n" + firstFields));
    EXPECT_EQ(first, generated("[v]\nheader=SEQUENCE:header\nbody=EXPLICIT:7,SEQUENCE:body\n"
                               "protection=EXPLICIT:0,FORMAT:HEX,BITSTRING:0a0b\n" +
                               firstFields));

    // The reply swaps the names, repeats the transaction and answers the first nonce, as the
    // session expects of an answer to its own request. The expected type is passed in by the
    // caller, so it need not match the kind of request sent before. Status 0 is acceptance, hence
    // no error.
    const auto reply = session.readReply(
        BodyType::Rp,
        generated("[v]\nheader=SEQUENCE:reply header\nbody=EXPLICIT:12,SEQUENCE:rp\n"
                  "[reply header]\npvno=INTEGER:2\nsender=EXPLICIT:4,SEQUENCE:ca name\n"
                  "recipient=EXPLICIT:4,SEQUENCE:name\n"
                  "transaction=EXPLICIT:4,FORMAT:HEX,OCTETSTRING:" +
                  drawnFirst.transaction +
                  "\nnonce=EXPLICIT:5,FORMAT:HEX,OCTETSTRING:0c0d\n"
                  "recipNonce=EXPLICIT:6,FORMAT:HEX,OCTETSTRING:" +
                  drawnFirst.nonce +
                  "\n[rp]\nstatuses=SEQUENCE:statuses\n[statuses]\nstatus=SEQUENCE:status\n"
                  "[status]\nstatus=INTEGER:0\n" +
                  kName + nameSection("ca name", "ca")));
    EXPECT_FALSE(reply.error);

    // The second message stays in the same transaction but must draw a new nonce. Now the header
    // also has the answered nonce, 0c0d, which the session can only have kept from the reply.
    const ByteString second = session.makeRequest(BodyType::CertConf, fromHex("3003020105"));
    const Drawn drawnSecond = drawnFrom(second);
    EXPECT_EQ(drawnSecond.transaction, drawnFirst.transaction);
    EXPECT_NE(drawnSecond.nonce, drawnFirst.nonce);
    EXPECT_EQ(second, generated("[v]\nheader=SEQUENCE:header\nbody=EXPLICIT:24,SEQUENCE:body\n"
                                "protection=EXPLICIT:0,FORMAT:HEX,BITSTRING:0a0b\n" +
                                names + headerFields(drawnSecond, "008001", "0c0d") + sections));
}

// A message that the kit decodes is written again as it was: its sets of certificates, lists and
// signers keep their order, its digest algorithms are in DER's, and content that is not an OCTET
// STRING stays as it is.
TEST(Encoding, CmsSignedDataIsWrittenAgainAsTheOutsideGeneratorWroteIt) {
    // The certificates, lists and signers are only SEQUENCEs of one INTEGER, so the kit must carry
    // them along as bytes without reading them. They stand under a SEQUENCE with a changed tag,
    // which keeps "two" ahead of "one"; a sorted set would turn them round.
    const std::string tail =
        "certificates=IMPLICIT:0,SEQUENCE:certificates\ncrls=IMPLICIT:1,SEQUENCE:crls\n"
        "signers=IMPLICIT:17U,SEQUENCE:signers\n"
        "[digests]\nsha256=SEQUENCE:sha256\nsha1=SEQUENCE:sha1\n"
        "[sha256]\nalgorithm=OID:sha256\nparameters=NULL\n"
        "[sha1]\nalgorithm=OID:sha1\nparameters=NULL\n"
        "[certificates]\nsecond=SEQUENCE:two\nfirst=SEQUENCE:one\n"
        "[crls]\nsecond=SEQUENCE:two\nfirst=SEQUENCE:one\nthird=SEQUENCE:three\n"
        "[signers]\nsecond=SEQUENCE:two\nfirst=SEQUENCE:one\n"
        "[one]\nn=INTEGER:1\n[two]\nn=INTEGER:2\n[three]\nn=INTEGER:3\n"
        "[content]\ntype=OID:1.2.3.4\nvalue=EXPLICIT:0,SEQUENCE:inner\n[inner]\nn=INTEGER:5\n"
        "[detached]\ntype=OID:1.2.3.4\n";
    // The digests are a real SET: the generator puts SHA-1, the shorter entry, ahead of SHA-256
    // although the section lists them the other way.
    const std::string inside =
        "version=INTEGER:3\ndigests=SET:digests\ncontent=SEQUENCE:content\n" + tail;
    const ByteString bare = generated("[v]\n" + inside);
    const ByteString framed = generated(
        "[v]\ntype=OID:pkcs7-signedData\nmessage=EXPLICIT:0,SEQUENCE:message\n"
        "[message]\n" +
        inside);
    // The same message is read bare and framed, and written in a framing that need not be the one
    // it was read in. For the detached form only the content's value goes; its type stays.
    EXPECT_EQ(kit::SignedData::decode(bare).encode(kit::Framing::Bare), bare);
    EXPECT_EQ(kit::SignedData::decode(bare).encode(kit::Framing::ContentInfo), framed);
    EXPECT_EQ(
        kit::SignedData::decode(framed).encode(kit::Framing::Bare, kit::ContentPlace::Detached),
        generated("[v]\nversion=INTEGER:3\ndigests=SET:digests\n"
                  "content=SEQUENCE:detached\n" +
                  tail));

    // For a new message the sets of digests and signers are required and appear empty, whereas the
    // optional certificates and lists are left out.
    EXPECT_EQ(kit::SignedData::create(platform::asBytes("abc")).encode(kit::Framing::ContentInfo),
              generated("[v]\ntype=OID:pkcs7-signedData\nmessage=EXPLICIT:0,SEQUENCE:message\n"
                        "[message]\nversion=INTEGER:1\ndigests=SET\ncontent=SEQUENCE:content\n"
                        "signers=SET\n"
                        "[content]\ntype=OID:pkcs7-data\nvalue=EXPLICIT:0,OCTETSTRING:abc\n"));
}

// One value that openssl's generator makes of `type:value`.
ByteString generatedValue(const std::string& typeAndValue) {
    // The generator is always asked for a whole SEQUENCE here, so a single value is wrapped in one
    // and taken out again.
    return kit::der::readSequence(generated("[v]\nvalue=" + typeAndValue + "\n")).at(0);
}

// The recipients' keys are random: their infos are read from the message, and all else is pinned.
TEST(Encoding, CmsEnvelopesAreTheDerOfAnOutsideGenerator) {
    namespace der = kit::der;
    const Holder first = makeHolder("pinned", "-set_serial 0x8001");
    const Holder second = makeHolder("other", "-set_serial 0x7f");
    const kit::Certificate certificates[] = {kit::Certificate(first.certificate),
                                             kit::Certificate(second.certificate)};
    const kit::CipherKey key{kit::Cipher::Seed, fromHex("000102030405060708090a0b0c0d0e0f"),
                             fromHex("0f0e0d0c0b0a09080706050403020100")};
    const ByteString content("abc");
    // The cipher-text comes from the kit's own encrypt() with the same fixed key and IV. This
    // checks where it is put and how it is tagged, not the cipher itself.
    const ByteString encrypted = generated(
        "[v]\ntype=OID:pkcs7-data\nalgorithm=SEQUENCE:seed\n"
        "content=IMPLICIT:0,FORMAT:HEX,OCTETSTRING:" +
        platform::toHex(kit::encrypt(key, content)) +
        "\n[seed]\nalgorithm=OID:1.2.410.200004.1.4\n"
        "iv=FORMAT:HEX,OCTETSTRING:0f0e0d0c0b0a09080706050403020100\n");
    // Each order of recipients is kept, so one of them is not DER's.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        kit::EnvelopeBuilder builder(key, content);
        // The two are added in one order and then in the other, and must come back as they were
        // added.
        builder.addRecipient(certificates[reversed ? 1 : 0]);
        builder.addRecipient(certificates[reversed ? 0 : 1]);
        const ByteString message = builder.encodeEnvelopedData(kit::Framing::ContentInfo);
        const auto frame = der::readFields(message, 2, 2);
        EXPECT_EQ(frame[0], generatedValue("OID:pkcs7-envelopedData"));
        const auto fields = der::readFields(der::readExplicit(0, frame[1]), 3, 3);
        EXPECT_EQ(fields[0], generatedValue("INTEGER:0"));
        const auto recipients = der::readSet(fields[1]);
        ASSERT_EQ(recipients.size(), 2U);
        for (size_t i = 0; i < 2; ++i) {
            // The second field of a recipient's info names its certificate by issuer and serial
            // number. In the reversed round entry 0 belongs to certificate 1, hence 1 - i.
            EXPECT_EQ(der::readFields(recipients[i], 4, 4)[1],
                      certificates[reversed ? 1 - i : i].issuerAndSerialNumber());
        }
        EXPECT_EQ(fields[2], encrypted);
        // The bare form is what the ContentInfo has under its [0] tag, whose header takes four
        // bytes for a content of this size: a0 82 and two length bytes.
        EXPECT_EQ(builder.encodeEnvelopedData(kit::Framing::Bare).size(), frame[1].size() - 4);
    }

    // For signed and enveloped data the signer is prepared by the builder, so that it covers the
    // builder's content, and handed back together with its signature.
    kit::EnvelopeBuilder builder(key, content);
    builder.addRecipient(certificates[0]);
    const auto signer = builder.prepareSigner(certificates[1], kit::Digest::Sha256);
    builder.addSigner(signer, fromHex("0102"));
    // The recipient's certificate has to be added by hand; the signer's has come in with
    // addSigner(), and so stands first in the list compared below.
    builder.addCertificate(certificates[0]);
    const auto fields =
        der::readFields(builder.encodeSignedAndEnvelopedData(kit::Framing::Bare), 6, 6);
    EXPECT_EQ(fields[0], generatedValue("INTEGER:1"));
    ASSERT_EQ(der::readSet(fields[1]).size(), 1U);
    EXPECT_EQ(fields[2], generated("[v]\nsha256=SEQUENCE:sha256\n"
                                   "[sha256]\nalgorithm=OID:sha256\nparameters=NULL\n",
                                   "SET"));
    EXPECT_EQ(fields[3], encrypted);
    // The certificates stand one after the other under [0], in the order in which they were added,
    // and the two length bytes count both.
    EXPECT_EQ(
        fields[4],
        fromHex("a082") +
            ByteString(std::string{
                static_cast<char>((second.certificate.size() + first.certificate.size()) >> 8),
                static_cast<char>((second.certificate.size() + first.certificate.size()) & 0xFF)}) +
            second.certificate + first.certificate);
    // PKCS #7 encrypts the signature with the content's key in this kind of message. addSigner()
    // was given the plain 0102, so the encryption must have happened in the builder.
    const ByteString signerInfo = signer.compose(kit::encrypt(key, fromHex("0102")));
    EXPECT_EQ(der::readSet(fields[5]), std::vector<ByteString>{signerInfo});
}

// RFC 5652, 5.4: the signature covers the signed attributes as they came, here not in DER's order.
TEST(Encoding, SignedAttributesOutOfDerOrderVerifyAsTheySigned) {
    const Holder holder = makeHolder("pinned", "-set_serial 0x8001");
    // The digest attribute is the longer of the two and sorts last in DER, so putting it first
    // breaks the order on purpose.
    const std::string attributes = "digest=SEQUENCE:digest\ntype=SEQUENCE:type\n" + kAttributes;
    // Writes the attributes under the tag of a SET, in the order given, into the file that openssl
    // signs next.
    generated("[v]\n" + attributes, "IMPLICIT:17U,SEQUENCE");
    const std::string signature =
        platform::toHex(platform::asBytes(openssl("dgst -sha256 -sign pinned.pem generated.der")));
    // The same attributes in the same order, now under [0]. A reader that sorted them before
    // checking would hash other bytes and refuse the signature. The signature algorithm is plain
    // RSA, so the digest has to be taken from the signer's digest field.
    const ByteString message = generated(
        "[v]\nversion=INTEGER:1\ndigests=SET:digests\ncontent=SEQUENCE:content\n"
        "signers=SET:signers\n"
        "[digests]\nsha256=SEQUENCE:sha256\n[sha256]\nalgorithm=OID:sha256\nparameters=NULL\n"
        "[content]\ntype=OID:pkcs7-data\nvalue=EXPLICIT:0,OCTETSTRING:abc\n"
        "[signers]\nsigner=SEQUENCE:signer\n"
        "[signer]\nversion=INTEGER:1\nid=SEQUENCE:id\ndigest=SEQUENCE:sha256\n"
        "attributes=IMPLICIT:0,SEQUENCE:attributes\nalgorithm=SEQUENCE:rsa\n"
        "signature=FORMAT:HEX,OCTETSTRING:" +
        signature +
        "\n[id]\nissuer=SEQUENCE:name\nserial=INTEGER:0x8001\n"
        "[rsa]\nalgorithm=OID:rsaEncryption\nparameters=NULL\n"
        "[attributes]\n" +
        attributes + kName);
    // The message has no certificates in it, so the signer's is supplied from outside, to be found
    // by issuer and serial number.
    const kit::Certificate known[] = {kit::Certificate(holder.certificate)};
    EXPECT_EQ(kit::SignedData::decode(message).verify(known).size(), 1U);
}

TEST(Encoding, SaltAndIterationsReadBackAndRefuseOtherShapes) {
    // 2,000,000 is the highest count that is accepted; the first refused case below is one more.
    const auto read = kit::Stretching::read(
        generated("[v]\nsalt=FORMAT:HEX,OCTETSTRING:0a0b\niterations=INTEGER:2000000\n"));
    EXPECT_EQ(read.salt, fromHex("0a0b"));
    EXPECT_EQ(read.iterations, 2'000'000);
    // Besides the count out of range, zero and negative, these are a field too few, a field too
    // many, a salt of the wrong type, and a count that has the right contents under another tag.
    const char* refused[] = {
        "[v]\nsalt=FORMAT:HEX,OCTETSTRING:0a0b\niterations=INTEGER:2000001\n",
        "[v]\nsalt=FORMAT:HEX,OCTETSTRING:0a0b\niterations=INTEGER:0\n",
        "[v]\nsalt=FORMAT:HEX,OCTETSTRING:0a0b\niterations=INTEGER:-1\n",
        "[v]\nsalt=FORMAT:HEX,OCTETSTRING:0a0b\n",
        "[v]\nsalt=FORMAT:HEX,OCTETSTRING:0a0b\niterations=INTEGER:1\nmore=NULL\n",
        "[v]\nsalt=FORMAT:HEX,BITSTRING:0a0b\niterations=INTEGER:1\n",
        "[v]\nsalt=FORMAT:HEX,OCTETSTRING:0a0b\niterations=ENUMERATED:1\n",
    };
    for (const char* config : refused) {
        SCOPED_TRACE(config);
        EXPECT_THROW(kit::Stretching::read(generated(config)), kit::Error);
    }
}

}  // namespace
}  // namespace test::offline

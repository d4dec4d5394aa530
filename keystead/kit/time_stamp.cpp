/*
 * Writes time-stamp requests, optionally wrapped in a signed message, and reads the responses and
 * tokens that answer them. Reading goes from the outside in: Response::decode takes the status
 * and, for a granted one, hands the next field to Token::decode, which verifies the signature,
 * ties the signer's certificate to a signed attribute and then parses the content. The parsing
 * comes last because it compares a name in the content with the signer already stored in the
 * token. The token's hash and nonce are handed back for the caller to match with its request.
 */
#include "keystead/kit/time_stamp.h"

#include <openssl/asn1t.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/field_reader.h"
#include "keystead/kit/signed_data.h"

namespace keystead::kit::tsp {
namespace {

constexpr Oid kTstInfo = "1.2.840.113549.1.9.16.1.4";
constexpr Oid kSigningCertificate = "1.2.840.113549.1.9.16.2.12";
constexpr Oid kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";
constexpr int kVersion = 1;

// An ESSCertID without the issuer's serial.
struct CertId {
    ASN1_OCTET_STRING* certHash;
};

// A SigningCertificate without policies.
struct SigningCertificate {
    OPENSSL_STACK* certs;  // Of CertId.
};

// clang-format off
ASN1_SEQUENCE(CertId) = {
    ASN1_SIMPLE(CertId, certHash, ASN1_OCTET_STRING),
} ASN1_SEQUENCE_END(CertId)

ASN1_SEQUENCE(SigningCertificate) = {
    ASN1_SEQUENCE_OF(SigningCertificate, certs, CertId),
} ASN1_SEQUENCE_END(SigningCertificate)
    // clang-format on

    // The SHA-1 hash identifies the certificate.
    ByteString signingCertificate(const Certificate& certificate) {
    auto id = asn1::create<CertId>(ASN1_ITEM_rptr(CertId));
    asn1::setBytes(id->certHash, digest(Digest::Sha1, certificate.encoding()));
    const auto attribute = asn1::create<SigningCertificate>(ASN1_ITEM_rptr(SigningCertificate));
    check(OPENSSL_sk_push(attribute->certs, id.get()), "out of memory");
    // The stack owns the identifier once the push has succeeded, so the handle lets go of it here.
    // Releasing earlier would leak it when check() throws; not releasing would free it twice.
    static_cast<void>(id.release());
    return asn1::encode(ASN1_ITEM_rptr(SigningCertificate), attribute.get());
}

// RFC 2634, 5.4 and RFC 5035, 3: the first identifier of the attribute is the signer's.
void checkSigningCertificate(const Signer& signer) {
    // When a signer has both attributes, the older one decides and the V2 one is not looked at.
    const auto first = signer.attribute(kSigningCertificate);
    const auto attribute = first ? first : signer.attribute(kSigningCertificateV2);
    if (!attribute) {
        throw Error("the token does not name its signer's certificate");
    }
    // Three levels are opened: the attribute's SEQUENCE, its list of identifiers, and the first
    // identifier, whose fields `id` then walks.
    der::FieldReader id(der::FieldReader(der::FieldReader(*attribute).next()).next());
    // SHA-256 is what a V2 identifier means when it leaves its algorithm out. An algorithm, if
    // present, is a SEQUENCE before the hash and replaces the default.
    Digest kind = first ? Digest::Sha1 : Digest::Sha256;
    if (const auto algorithm = id.nextIf(der::kSequence)) {
        kind = digestByOid(der::readAlgorithm(*algorithm).oid);
    }
    require(der::readOctetString(id.next()) == digest(kind, signer.certificate.encoding()),
            "the token names another certificate");
}

// A directory name may equal the certificate's subject, compared as names. Any kind of name may
// instead equal an entry of the subject alternative names, compared byte for byte in its encoding.
bool isNameOf(ByteView generalName, const Certificate& certificate) {
    const auto name = asn1::decode<GENERAL_NAME>(ASN1_ITEM_rptr(GENERAL_NAME), generalName);
    if (name->type == GEN_DIRNAME &&
        X509_NAME_cmp(name->d.directoryName, X509_get_subject_name(certificate.native())) == 0) {
        return true;
    }
    const auto alternatives = certificate.extension(oids::kSubjectAltName);
    return alternatives &&
           std::ranges::count(der::readSequence(*alternatives), ByteString(generalName)) > 0;
}

// Reads the fraction digit by digit with a falling unit: ".25Z" gives 2 * 100000 + 5 * 10000 =
// 250000 and stops at the Z. Digits after the sixth are dropped, so ".1234567Z" gives 123456, and
// a time without a point gives 0.
int microsecondsOf(ByteView generalizedTime) {
    const std::string_view text = platform::asText(der::contents(generalizedTime));
    int microseconds = 0;
    size_t at = text.find('.');
    for (int unit = 100'000; unit > 0 && at != std::string_view::npos; unit /= 10) {
        if (++at == text.size() || text[at] < '0' || text[at] > '9') {
            break;
        }
        microseconds += unit * (text[at] - '0');
    }
    return microseconds;
}

// Keeps the content bytes as encoded, including a leading zero byte: 02 02 00 80 gives 00 80.
// Numbers of any length fit, and comparing them means comparing bytes.
ByteString integerBytes(ByteView encoding) {
    require(der::hasTag(encoding, der::kInteger), "not an integer");
    return ByteString(der::contents(encoding));
}

// The fields are taken strictly in their encoded order, so an optional one has to be stepped over
// even if its value is not wanted. `token.signer` must be set before the call.
void readTstInfo(ByteView encoding, Token& token) {
    der::FieldReader fields(encoding);
    require(der::readInteger(fields.next()) == kVersion, "unknown version of the token");
    token.policy = der::readOid(fields.next());
    const auto imprint = der::readFields(fields.next(), 2, 2);
    token.hashAlgorithm = der::readAlgorithm(imprint[0]).oid;
    token.hash = der::readOctetString(imprint[1]);
    token.serialNumber = integerBytes(fields.next());
    const ByteView time = fields.next();
    token.seconds = der::readTime(time);
    token.microseconds = microsecondsOf(time);
    fields.nextIf(der::kSequence);  // accuracy
    fields.nextIf(der::kBoolean);   // ordering
    if (const auto nonce = fields.nextIf(der::kInteger)) {
        token.nonce = integerBytes(*nonce);
    }
    const auto name = fields.nextExplicit(0);
    require(!name || isNameOf(*name, token.signer), "the token names another server");
}

}  // namespace

ByteString Request::encode() const {
    const Handle<TS_REQ, TS_REQ_free> request(check(TS_REQ_new(), "out of memory"));
    TS_MSG_IMPRINT* imprint = TS_REQ_get_msg_imprint(request.get());
    const auto algorithm = asn1::algorithmWithNull(digestOid(digest));
    const auto number = asn1::create<ASN1_INTEGER>(ASN1_ITEM_rptr(ASN1_INTEGER));
    asn1::setIntegerContents(number.get(), nonce);
    asn1::setBytes(TS_MSG_IMPRINT_get_msg(imprint), hash);
    // The OpenSSL setters store copies, so the local handles still free their own objects. An
    // empty policy is left out of the request, which leaves the choice to the server.
    check(TS_REQ_set_version(request.get(), kVersion) &&
              TS_MSG_IMPRINT_set_algo(imprint, algorithm.get()) &&
              (policy.empty() || TS_REQ_set_policy_id(request.get(), asn1::object(policy).get())) &&
              TS_REQ_set_nonce(request.get(), number.get()) &&
              TS_REQ_set_cert_req(request.get(), 1),
          "cannot encode a time-stamp request");
    return asn1::encode(i2d_TS_REQ, request.get());
}

ByteString signRequest(ByteView request, const Certificate& certificate, const PrivateKey& key,
                       int64_t signingTime) {
    const Handle<ASN1_TIME, ASN1_TIME_free> time(
        check(ASN1_TIME_set(nullptr, signingTime), "cannot encode a time"));
    // The signature covers the signing time and the certificate's hash, so both attributes go into
    // the prepared signer before signWith() runs.
    auto message = SignedData::create(request);
    const auto signer = message.prepareSigner(
        certificate, Digest::Sha1,
        std::vector{asn1::attribute(oids::kSigningTime,
                                    asn1::encode(ASN1_ITEM_rptr(ASN1_TIME), time.get())),
                    asn1::attribute(kSigningCertificate, signingCertificate(certificate))});
    message.addSigner(signer, signer.signWith(key));
    return message.encode(Framing::Bare);
}

Token Token::decode(ByteView encoding) {
    const SignedData message = SignedData::decode(encoding);
    require(message.contentType() == kTstInfo, "not a time-stamp token");
    const Signer signer = message.verify().front();
    checkSigningCertificate(signer);
    Token token{ByteString(encoding), signer.certificate};
    readTstInfo(message.content(), token);
    return token;
}

Response Response::decode(ByteView encoding) {
    der::FieldReader fields(encoding);
    Response response{PkiStatus::decode(fields.next()), std::nullopt};
    // A status that is not granted leaves the token empty without reading on. For a granted one, a
    // token that does not decode fails the whole response.
    if (response.status.accepted() || response.status.code == PkiStatus::kGrantedWithMods) {
        response.token = Token::decode(fields.next());
    }
    return response;
}

}  // namespace keystead::kit::tsp

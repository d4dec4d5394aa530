/*
 * Keeps one parsed certificate in the context and copies its fields, as text, numbers or bytes,
 * into buffers of the caller. Two layers share that certificate: the loaded... functions return
 * C++ values and throw, while the CLTK_ functions run inside apiCall, which turns the outcome into
 * an int. Getters with a C++ twin go through copyOut or call the twin themselves; the others read
 * the certificate through withLoaded, getText or getExtension. A load comes before the getters,
 * which check first for the certificate, then for their output pointers, and only then read the
 * field. The display text at the end needs no load.
 */
#include "keystead/cltk/cert.h"

#include <functional>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/certificate_text.h"
#include "keystead/kit/extension_text.h"
#include "keystead/kit/text.h"
#include "platform/code_table.h"

using namespace keystead;
using namespace keystead::cltk;
using kit::Certificate;
using platform::toHex;
namespace oids = kit::oids;

namespace {

// Sizes of the fixed text fields that the signatures declare, as in pszAlg[50] and pszKeySize[20].
// C++ passes such arrays as bare pointers, so nothing ties these numbers to the declarations:
// change both together.
constexpr size_t kAlgorithmField = 50;
constexpr size_t kKeySizeField = 20;
// Exactly one time such as "2030-12-31 23:59:59": 19 characters and the closing zero.
constexpr size_t kTimeField = 20;

// A missing certificate is reported outside kitStep and so keeps its own code; what the kit throws
// while the body reads a field becomes kErrBadCertificate. The reference that the body gets points
// into the context, so it must not be kept beyond the call.
template <class Body>
int withLoaded(CLTK_API_CTX* ctx, const char* operation, Body body) {
    return apiCall(ctx, operation, [&] {
        const Certificate& certificate = loadedCertificate(*ctx);
        kitStep(kErrBadCertificate, [&] { body(certificate); });
    });
}

// The caller's text buffer with its size, and the parameter name that the checks are given for it.
struct Buffer {
    char* text;
    int size;
    const char* name;
};

// For texts read straight from the certificate: `read` may be a function, a lambda or a pointer to
// a member function. Its text is complete before copyText gets the buffer, so a field that cannot
// be read leaves the buffer as it was.
template <class Read>
int getText(CLTK_API_CTX* ctx, const char* operation, Buffer buffer, Read read) {
    return withLoaded(ctx, operation, [&](const Certificate& certificate) {
        requireOutput(buffer.text, buffer.name);
        copyText(std::invoke(read, certificate), buffer.text, buffer.size, buffer.name);
    });
}

// What a flat getter copies out of the loaded certificate, checked in the order of the others.
template <class Get>
int copyOut(CLTK_API_CTX* ctx, const char* operation, Buffer buffer, Get get) {
    return apiCall(ctx, operation, [&] {
        // Called for its exception alone. `get` checks again, but only after the buffer check, and
        // a missing certificate has to win over a null buffer.
        loadedCertificate(*ctx);
        requireOutput(buffer.text, buffer.name);
        copyText(get(*ctx), buffer.text, buffer.size, buffer.name);
    });
}

// The extensions that the getters below read, each with the text of its absence.
enum class Field {
    KeyUsage,
    BasicConstraints,
    PolicyConstraints,
    CertificatePolicies,
    ExtendedKeyUsage,
    SubjectAltName,
    IssuerAltName,
    AuthorityKeyId,
    SubjectKeyId,
    CrlDistributionPoints,
    AuthorityInfoAccess,
};

struct FieldRow {
    Field code;
    kit::Oid oid;
    const char* absent;
};

// Rows are looked up by their code, as in kFields[field], so a new Field needs a row here as well.
constexpr auto kFields = platform::codeTable<FieldRow>({
    {Field::KeyUsage, oids::kKeyUsage, "키 용도 필드가 없습니다."},
    {Field::BasicConstraints, oids::kBasicConstraints, "기본 제한 필드가 없습니다."},
    {Field::PolicyConstraints, oids::kPolicyConstraints, "정책 제한 필드가 없습니다."},
    {Field::CertificatePolicies, oids::kCertificatePolicies, "인증서 정책 필드가 없습니다."},
    {Field::ExtendedKeyUsage, oids::kExtendedKeyUsage, "확장 키 용도 필드가 없습니다."},
    {Field::SubjectAltName, oids::kSubjectAltName, "주체 대체 이름 필드가 없습니다."},
    {Field::IssuerAltName, oids::kIssuerAltName, ""},
    {Field::AuthorityKeyId, oids::kAuthorityKeyId, "기관키 식별자 필드가 없습니다."},
    {Field::SubjectKeyId, oids::kSubjectKeyId, "주체키 식별자 필드가 없습니다."},
    {Field::CrlDistributionPoints, oids::kCrlDistributionPoints, "CRL 배포 지점 필드가 없습니다."},
    {Field::AuthorityInfoAccess, oids::kAuthorityInfoAccess,
     "기관 정보 액세스(AIA) 필드가 없습니다."},
});

// Throws instead of returning an empty view, so an extension that is present with an empty value
// still reaches its renderer. The text of the row travels in the error beside the code.
ByteView requireExtension(const Certificate& certificate, Field field) {
    const FieldRow& row = kFields[field];
    if (const auto value = certificate.extension(row.oid)) {
        return *value;
    }
    throw ApiError(kErrNoSuchExtension, platform::fromUtf8(row.absent));
}

// Joins getText to requireExtension: `render` sees only the value of the extension, and an absent
// one ends the call before the buffer is written. readExtension does the same for the C++
// functions.
template <class Render>
int getExtension(CLTK_API_CTX* ctx, const char* operation, Buffer buffer, Field field,
                 Render render) {
    return getText(ctx, operation, buffer, [&](const Certificate& certificate) {
        return render(requireExtension(certificate, field));
    });
}

// Names are matched to bits by position, in the order in which X.509 numbers them, so the array
// must not be sorted. A value with only bits 5 and 6 set gives "keyCertSign, crlSign".
std::string keyUsageNames(ByteView value) {
    constexpr std::string_view kUsages[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                            "dataEncipherment", "keyAgreement",   "keyCertSign",
                                            "crlSign",          "encipherOnly",   "decipherOnly"};
    const ByteString bits = kit::der::readBitString(value);
    // One or two bytes are used whole, which is enough for all nine names, as decipherOnly is the
    // first bit of the second byte. From three bytes on only the first byte counts, so at most the
    // first eight names can appear.
    const ByteView named = bits.size() > 2 ? bits.view().first(1) : bits.view();
    return kit::joined(kit::namesOfSetBits(named, kUsages), ", ");
}

std::string basicConstraintsSummary(const Certificate& certificate) {
    // Called for its exception: the default that stands in for empty constraints on the next line
    // would otherwise hide a missing extension.
    requireExtension(certificate, Field::BasicConstraints);
    const auto constraints = certificate.basicConstraints().value_or(kit::BasicConstraints());
    std::string text = constraints.ca ? "CA : TRUE" : "CA : FALSE";
    // Tests whether a length is given, not whether it is above zero: a CA with length 0 reads "CA
    // : TRUE, PathLenConstraint : 0", one without a length just "CA : TRUE".
    if (constraints.pathLength) {
        text += ", PathLenConstraint : " + std::to_string(*constraints.pathLength);
    }
    return text;
}

std::string policyIds(ByteView value) {
    std::vector<std::string> ids = kit::policyOids(value);
    // Each identifier is rewritten in place, so the order that policyOids gave is kept. The comma
    // in the separator tells the identifiers apart, since their arcs have blanks between them.
    for (std::string& id : ids) {
        id = kit::oidText(id);
    }
    return kit::joined(ids, ", ");
}

// The counterpart of withLoaded without apiCall: failures leave as exceptions and the value that
// was read is returned. The plain `auto` makes that a value, not a reference into a certificate
// that a later load destroys.
template <class Read>
auto readLoaded(const CLTK_API_CTX& ctx, Read read) {
    const Certificate& certificate = loadedCertificate(ctx);
    return kitStep(kErrBadCertificate, [&] { return std::invoke(read, certificate); });
}

template <class Render>
std::string readExtension(const CLTK_API_CTX& ctx, Field field, Render render) {
    return readLoaded(ctx, [&](const Certificate& certificate) {
        return render(requireExtension(certificate, field));
    });
}

}  // namespace

namespace keystead::cltk {

void loadCertificate(CLTK_API_CTX& ctx, ByteView encoding) {
    requireInput(encoding, "인증서를 지정해 주세요."_ko);
    // Emptied before parsing, so an encoding that does not parse cannot leave the former
    // certificate in place. It also means that `encoding` must not point into the loaded
    // certificate, which is gone before `encoding` is read.
    ctx.pLoadedCert.reset();
    kitStep(kErrBadCertificate, [&] { ctx.pLoadedCert.emplace(encoding); });
}

void unloadCertificate(CLTK_API_CTX& ctx) {
    ctx.pLoadedCert.reset();
}

// The getters here reach the shared certificate through this check. The reference is good until
// the next load or unload on the same context.
const Certificate& loadedCertificate(const CLTK_API_CTX& ctx) {
    if (!ctx.pLoadedCert) {
        throw ApiError(kErrNoCertificateLoaded);
    }
    return *ctx.pLoadedCert;
}

int loadedVersion(const CLTK_API_CTX& ctx) {
    return readLoaded(ctx, &Certificate::version);
}

std::string loadedSerialNumber(const CLTK_API_CTX& ctx) {
    return readLoaded(
        ctx, [](const Certificate& certificate) { return toHex(certificate.serialNumber()); });
}

std::string loadedSignatureAlgorithm(const CLTK_API_CTX& ctx) {
    return readLoaded(ctx, signatureAlgorithmName);
}

std::string loadedIssuerName(const CLTK_API_CTX& ctx) {
    return readLoaded(ctx, &Certificate::issuerText);
}

std::string loadedSubjectName(const CLTK_API_CTX& ctx) {
    return readLoaded(ctx, &Certificate::subjectText);
}

ValidityTexts loadedValidity(const CLTK_API_CTX& ctx) {
    return readLoaded(ctx, [](const Certificate& certificate) {
        const std::string pattern = "%Y-%m-%d %H:%M:%S";
        // Read before notBefore, so when both times are bad the failure reported is that of
        // notAfter. CLTK_CERT_GetValidity_Time keeps the same order.
        std::string notAfter = kit::localTimeText(certificate.notAfter(), pattern);
        return ValidityTexts{kit::localTimeText(certificate.notBefore(), pattern),
                             std::move(notAfter)};
    });
}

PublicKeyTexts loadedPublicKey(const CLTK_API_CTX& ctx) {
    return readLoaded(ctx, [](const Certificate& certificate) {
        const kit::PublicKey key = certificate.publicKey();
        // Two digits stand for each byte: a key of 65 bytes gives 130 characters, which the
        // caller's buffer must hold with the closing zero.
        return PublicKeyTexts{keyAlgorithmName(key), toHex(key.bits())};
    });
}

std::string loadedKeyUsage(const CLTK_API_CTX& ctx) {
    return readExtension(ctx, Field::KeyUsage, keyUsageNames);
}

std::string loadedExtendedKeyUsage(const CLTK_API_CTX& ctx) {
    return readExtension(ctx, Field::ExtendedKeyUsage, kit::extendedKeyUsageText);
}

std::string loadedPolicies(const CLTK_API_CTX& ctx, char separator) {
    return readExtension(ctx, Field::CertificatePolicies,
                         [&](ByteView value) { return kit::policiesText(value, separator); });
}

// Reads the same extension as loadedPolicies but lists the identifiers alone, with no choice of
// separator.
std::string loadedPolicyIds(const CLTK_API_CTX& ctx) {
    return readExtension(ctx, Field::CertificatePolicies, policyIds);
}

std::string loadedSubjectAltName(const CLTK_API_CTX& ctx) {
    return readExtension(ctx, Field::SubjectAltName, kit::alternativeNamesText);
}

std::string loadedAuthorityKeyId(const CLTK_API_CTX& ctx) {
    return readExtension(ctx, Field::AuthorityKeyId, kit::authorityKeyIdText);
}

std::string loadedSubjectKeyId(const CLTK_API_CTX& ctx) {
    return readExtension(ctx, Field::SubjectKeyId, kit::subjectKeyIdText);
}

std::string loadedCrlDistributionPoints(const CLTK_API_CTX& ctx) {
    return readExtension(ctx, Field::CrlDistributionPoints, kit::distributionPointsText);
}

std::string certificateText(ByteView encoding) {
    requireInput(encoding, "인증서를 지정해 주세요."_ko);
    // Tells foreign data from a damaged certificate: bytes that do not begin with a SEQUENCE tag
    // give kErrUnknownCertificateType, while a SEQUENCE that does not parse as a certificate gives
    // kErrBadCertificate.
    ensure(kit::der::hasTag(encoding, kit::der::kSequence), kErrUnknownCertificateType);
    return kitStep(kErrBadCertificate,
                   [&] { return renderCertificateText(Certificate(encoding)); });
}

}  // namespace keystead::cltk

int CLTK_CERT_Load(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert) {
    // viewOf makes an empty view of a null or empty record, so the input check in loadCertificate
    // answers for both.
    return apiCall(ctx, __func__, [&] { loadCertificate(*ctx, viewOf(pCert)); });
}

int CLTK_CERT_Unload(CLTK_API_CTX* ctx) {
    return apiCall(ctx, __func__, [&] { unloadCertificate(*ctx); });
}

int CLTK_CERT_GetVersion(CLTK_API_CTX* ctx, int* pVersion) {
    return apiCall(ctx, __func__, [&] {
        // loadedVersion checks this too, but only after pVersion; checking here keeps the order of
        // errors that copyOut has.
        loadedCertificate(*ctx);
        requireOutput(pVersion, "pVersion");
        *pVersion = loadedVersion(*ctx);
    });
}

int CLTK_CERT_GetSerialNum_Bin(CLTK_API_CTX* ctx, CLTK_BINSTR* pSerialNum) {
    // The name goes without its suffix, so the binary and the text getter run under one operation
    // name.
    return withLoaded(ctx, "CLTK_CERT_GetSerialNum", [&](const Certificate& certificate) {
        requireOutput(pSerialNum, "pSerialNum");
        setOutput(pSerialNum, certificate.serialNumber(), "serialNum");
    });
}

int CLTK_CERT_GetSerialNum(CLTK_API_CTX* ctx, int nSize, char* pszSerialNum) {
    return copyOut(ctx, __func__, {pszSerialNum, nSize, "pszSerialNum"}, loadedSerialNumber);
}

int CLTK_CERT_GetSignatureAlgorithm(CLTK_API_CTX* ctx, int nSize, char* pszSignAlg) {
    return copyOut(ctx, __func__, {pszSignAlg, nSize, "pszSignAlg"}, loadedSignatureAlgorithm);
}

int CLTK_CERT_GetIssuerName(CLTK_API_CTX* ctx, int nSize, char* pszIssuerName) {
    return copyOut(ctx, __func__, {pszIssuerName, nSize, "pszIssuerName"}, loadedIssuerName);
}

int CLTK_CERT_GetSubjectName(CLTK_API_CTX* ctx, int nSize, char* pszSubjectName) {
    return copyOut(ctx, __func__, {pszSubjectName, nSize, "pszSubjectName"}, loadedSubjectName);
}

int CLTK_CERT_GetSubjectName_DERFormat(CLTK_API_CTX* ctx, CLTK_BINSTR* pSubjectName) {
    return withLoaded(ctx, __func__, [&](const Certificate& certificate) {
        requireOutput(pSubjectName, "pSubjectName");
        setOutput(pSubjectName, certificate.subjectName(), "pSubjectName");
    });
}

int CLTK_CERT_GetValidity_Time(CLTK_API_CTX* ctx, int* pNotBefore, int* pNotAfter) {
    return withLoaded(ctx, "CLTK_CERT_GetValidity", [&](const Certificate& certificate) {
        requireOutput(pNotBefore, "pNotBefore");
        requireOutput(pNotAfter, "pNotAfter");
        // Both times are read before the first store, so a certificate with an unreadable time
        // leaves the two integers untouched.
        const int64_t notAfter = certificate.notAfter();
        *pNotBefore = clampedSeconds(certificate.notBefore());
        *pNotAfter = clampedSeconds(notAfter);
    });
}

int CLTK_CERT_GetValidity(CLTK_API_CTX* ctx, char pszNotBefore[20], char pszNotAfter[20]) {
    return apiCall(ctx, __func__, [&] {
        loadedCertificate(*ctx);
        requireOutput(pszNotBefore, "pszNotBefore");
        requireOutput(pszNotAfter, "pszNotAfter");
        // Both texts exist before either field is filled, so a failed read cannot leave one new
        // time beside an old one.
        const ValidityTexts validity = loadedValidity(*ctx);
        fillField(validity.notBefore, pszNotBefore, kTimeField);
        fillField(validity.notAfter, pszNotAfter, kTimeField);
    });
}

int CLTK_CERT_GetPubKey(CLTK_API_CTX* ctx, char pszAlg[50], int nSize, char* pszPubKey) {
    return apiCall(ctx, __func__, [&] {
        loadedCertificate(*ctx);
        requireOutput(pszAlg, "pszAlg");
        requireOutput(pszPubKey, "pszPubKey");
        const PublicKeyTexts key = loadedPublicKey(*ctx);
        // Copied ahead of the algorithm: this is the text whose size depends on the key, and if
        // copyText throws, pszAlg has not been touched.
        copyText(key.hex, pszPubKey, nSize, "pszPubKey");
        fillField(key.algorithm, pszAlg, kAlgorithmField);
    });
}

int CLTK_CERT_GetPubKey_Info(CLTK_API_CTX* ctx, char pszAlg[50], char pszKeySize[20],
                             CLTK_BINSTR* pPubKeyInfo) {
    return withLoaded(ctx, "CLTK_CERT_GetPubKey", [&](const Certificate& certificate) {
        requireOutput(pszAlg, "pszAlg");
        requireOutput(pszKeySize, "pszKeySize");
        requireOutput(pPubKeyInfo, "pPubKeyInfo");
        const kit::PublicKey key = certificate.publicKey();
        // Key and summary are worked out before the first output is written. The record then
        // receives the key's whole encoding, whereas CLTK_CERT_GetPubKey gives its bits in
        // hexadecimal.
        const KeySummary summary = summarise(key);
        fillField(summary.algorithm, pszAlg, kAlgorithmField);
        fillField(summary.size, pszKeySize, kKeySizeField);
        setOutput(pPubKeyInfo, key.encoding(), "PubKeyInfo");
    });
}

int CLTK_CERT_GetSignature_Bin(CLTK_API_CTX* ctx, CLTK_BINSTR* pSignature) {
    return withLoaded(ctx, "CLTK_CERT_GetSignature", [&](const Certificate& certificate) {
        requireOutput(pSignature, "pSignature");
        setOutput(pSignature, certificate.signature(), "Signature");
    });
}

int CLTK_CERT_GetSignature(CLTK_API_CTX* ctx, int nSize, char* pszSignature) {
    return getText(ctx, __func__, {pszSignature, nSize, "pszSignature"},
                   [](const Certificate& certificate) { return toHex(certificate.signature()); });
}

int CLTK_CERT_GetKeyUsage(CLTK_API_CTX* ctx, int nSize, char* pszKeyUsage) {
    // Written out instead of going through copyOut, whose call of copyText has no place for the
    // extra count.
    return apiCall(ctx, __func__, [&] {
        loadedCertificate(*ctx);
        requireOutput(pszKeyUsage, "pszKeyUsage");
        // For "keyCertSign, crlSign" the text has 20 characters and copyText is told of 2 more; a
        // text without names adds none.
        const std::string names = loadedKeyUsage(*ctx);
        // The size that is asked for counts a ", " behind the last name too.
        copyText(names, pszKeyUsage, nSize, "pszKeyUsage", names.empty() ? 0 : 2);
    });
}

int CLTK_CERT_GetExtKeyUsage(CLTK_API_CTX* ctx, int nSize, char* pszExtKeyUsage) {
    return copyOut(ctx, __func__, {pszExtKeyUsage, nSize, "pszExtKeyUsage"},
                   loadedExtendedKeyUsage);
}

int CLTK_CERT_GetBasicConstraints(CLTK_API_CTX* ctx, int nSize, char* pszBasicConstraints) {
    return getText(ctx, __func__, {pszBasicConstraints, nSize, "pszBasicConstraints"},
                   basicConstraintsSummary);
}

int CLTK_CERT_GetPolicyConstraints(CLTK_API_CTX* ctx, int nSize, char* pszPolicyConstraints) {
    return getExtension(ctx, __func__, {pszPolicyConstraints, nSize, "pszPolicyConstraints"},
                        Field::PolicyConstraints, kit::policyConstraintsText);
}

int CLTK_CERT_GetCertPolicy(CLTK_API_CTX* ctx, int nSize, char* pszCertPolicy) {
    return copyOut(
        ctx, __func__, {pszCertPolicy, nSize, "pszCertPolicy"}, [&](const CLTK_API_CTX& context) {
            // copyOut has checked the pointer by now and overwrites the buffer only after the text
            // is built, so the caller's character can still be read. A buffer holding "-" gives
            // identifiers like 1-2-840; an empty text, or one of two or more characters, gives
            // ".". The size is tested first, so a one-byte buffer is not read past its end.
            // Callers must set the buffer beforehand, as stray contents could pick the separator.
            const bool chosen = nSize >= 2 && pszCertPolicy[0] != '\0' && pszCertPolicy[1] == '\0';
            return loadedPolicies(context, chosen ? pszCertPolicy[0] : '.');
        });
}

int CLTK_CERT_GetCertPolicy_PolicyID(CLTK_API_CTX* ctx, int nSize, char* pszPolicyID) {
    return apiCall(ctx, __func__, [&] {
        loadedCertificate(*ctx);
        // The null check and the size check name the buffer differently here; copyOut takes one
        // name for both.
        requireOutput(pszPolicyID, "pszCertPolicyID");
        copyText(loadedPolicyIds(*ctx), pszPolicyID, nSize, "pszPolicyID");
    });
}

int CLTK_CERT_GetIssuerAltName(CLTK_API_CTX* ctx, int nSize, char* pszIssAltName) {
    return getExtension(ctx, __func__, {pszIssAltName, nSize, "pszIssAltName"},
                        Field::IssuerAltName, kit::alternativeNamesText);
}

int CLTK_CERT_GetSubjectAltName(CLTK_API_CTX* ctx, int nSize, char* pszSubAltName) {
    return copyOut(ctx, __func__, {pszSubAltName, nSize, "pszSubAltName"}, loadedSubjectAltName);
}

int CLTK_CERT_GetAuthKeyID(CLTK_API_CTX* ctx, int nSize, char* pszAKI) {
    return copyOut(ctx, __func__, {pszAKI, nSize, "pszAKI"}, loadedAuthorityKeyId);
}

int CLTK_CERT_GetSubKeyID(CLTK_API_CTX* ctx, int nSize, char* pszSKI) {
    return copyOut(ctx, __func__, {pszSKI, nSize, "pszSKI"}, loadedSubjectKeyId);
}

int CLTK_CERT_GetCRLDP(CLTK_API_CTX* ctx, int nSize, char* pszCRLDP) {
    return copyOut(ctx, __func__, {pszCRLDP, nSize, "pszCRLDP"}, loadedCrlDistributionPoints);
}

int CLTK_CERT_GetCRLDP_URL(CLTK_API_CTX* ctx, int nSize, char* pszCRLDPUrl) {
    // Shares the extension with CLTK_CERT_GetCRLDP, and with it the error for its absence, but
    // gives bare URLs. A single URL comes out without any "|".
    return getExtension(
        ctx, __func__, {pszCRLDPUrl, nSize, "pszCRLDPUrl"}, Field::CrlDistributionPoints,
        [](ByteView value) { return kit::joined(kit::distributionPointUrls(value), "|"); });
}

int CLTK_CERT_GetAIA(CLTK_API_CTX* ctx, int nSize, char* pszAIA) {
    return getExtension(ctx, __func__, {pszAIA, nSize, "pszAIA"}, Field::AuthorityInfoAccess,
                        kit::authorityInfoAccessText);
}

int CLTK_UNI_ViewCert(CLTK_API_CTX* ctx, const CLTK_BINSTR* pCert, int nSize, char* pszDisplay) {
    return apiCall(ctx, __func__, [&] {
        // No loaded certificate is asked for: the bytes are parsed afresh, rendered and dropped,
        // so this works before any load.
        const ByteView encoding = requireCertificate(pCert);
        requireOutput(pszDisplay, "pszDisplay");
        copyText(certificateText(encoding), pszDisplay, nSize, "pszDisplay");
    });
}

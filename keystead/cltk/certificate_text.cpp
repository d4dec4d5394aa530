/*
 * Describes certificates and keys in text, mostly by looking object identifiers up in constant
 * tables. renderCertificateText writes the basic fields first, then walks the extension table and
 * lets the matching kit function render each extension that is present. The naming functions share
 * the lookup helpers but differ in tables and size limits, so one key can be worded differently by
 * different calls. Nothing is kept between calls, and a kit failure passes through to the caller.
 */
#include "keystead/cltk/certificate_text.h"

#include <bit>

#include "keystead/kit/extension_text.h"
#include "keystead/kit/text.h"
#include "platform/code_page.h"

namespace keystead::cltk {
namespace {

namespace oids = kit::oids;
using kit::KeyKind;
using platform::toHex;

struct OidName {
    kit::Oid oid;
    const char* name;
};

constexpr OidName kSignatureNames[] = {
    {oids::kRsaWithMd2, "md2 With RSAEncryption"},
    {oids::kRsaWithMd4, "md4 With RSAEncryption"},
    {oids::kRsaWithMd5, "md5 With RSAEncryption"},
    {oids::kRsaWithSha1, "sha1 With RSAEncryption"},
    {oids::kRsaWithSha256, "sha256 With RSAEncryption"},
    {oids::kRsaWithHas160, "RSA With HAS160"},
    {oids::kDsaWithSha1, "DSA with Sha1"},
    {oids::kEcdsaWithSha1, "ECDSA with SHA1"},
    {oids::kKcdsaWithHas160, "KCDSA With HAS160"},
    {oids::kKcdsaWithSha1, "KCDSA With SHA1"},
    {oids::kKcdsa1WithHas160, "KCDSA1 With HAS160"},
    {oids::kKcdsa1WithSha1, "KCDSA1 With SHA1"},
};

// Used by keyAlgorithmName. The certificate display has its own spellings below: RSA is
// "rsaEncryption" here and "RSA" there.
constexpr OidName kKeyNames[] = {
    {oids::kRsa, "rsaEncryption"}, {oids::kEc, "ecPublicKey"},    {oids::kKisaEc, "ecPublicKey"},
    {oids::kDsa, "dsa"},           {oids::kDh, "dhpublicnumber"}, {oids::kKcdsa, "kcdsa"},
    {oids::kKcdsa1, "kcdsa1"},
};

constexpr OidName kDisplayedKeyNames[] = {
    {oids::kEc, "ecPublicKey"}, {oids::kEcdsaWithSha1, "ecPublicKey"},
    {oids::kDsa, "DSA"},        {oids::kDh, "DH"},
    {oids::kRsa, "RSA"},        {oids::kKcdsa, "KCDSA"},
    {oids::kKcdsa1, "KCDSA1"},
};

constexpr OidName kCurveNames[] = {
    {"1.3.132.0.1", "WTLS 3"}, {"1.2.840.10045.3.0.1", "WTLS 5"}, {"1.3.132.0.8", "WTLS 7"}};

// The first row with the identifier wins; without one the result is `fallback`, which the caller
// has already built by then.
std::string nameOf(std::span<const OidName> names, kit::Oid oid, const std::string& fallback) {
    const auto row = std::ranges::find(names, oid, &OidName::oid);
    return row == names.end() ? fallback : row->name;
}

// Only powers of two from 512 to `largestBits` get a text; other sizes give an empty string, which
// callers take as "no name". A modulus of 256 bytes is 2048 bits and is named, while 384 bytes
// make 3072, which is not a power of two.
std::string sizeText(const kit::Key& key, size_t largestBits, const char* unit) {
    const size_t bits = 8 * key.modulusBytes();
    const bool named = bits >= 512 && bits <= largestBits && std::has_single_bit(bits);
    return named ? std::to_string(bits) + unit : "";
}

// A key whose curve or size has no name is described by its identifier alone. With the limit of
// 2048, an RSA key of 2048 bits becomes "RSA (2048 Bit)", but one of 4096 bits yields just the
// identifier's text.
std::string keyDescription(const kit::PublicKey& key) {
    const std::string& oid = key.algorithm().oid;
    std::string size;
    if (key.kind() == KeyKind::Ec || oid == oids::kEcdsaWithSha1) {
        size = nameOf(kCurveNames, key.curve(), "");
    } else if (key.kind() != KeyKind::Other || oid == oids::kDh) {
        size = sizeText(key, 2048, " Bit");
    }
    return size.empty() ? kit::oidText(oid)
                        : nameOf(kDisplayedKeyNames, oid, "") + " (" + size + ")";
}

// The heading stays UTF-8 in the table and is converted when it is written out.
struct ExtensionSection {
    const char* heading;
    kit::Oid oid;
    std::string (*render)(ByteView);
};

// Fixes the separator, so that the two-argument policiesText fits the one-argument `render`
// pointer.
std::string dottedPoliciesText(ByteView value) {
    return kit::policiesText(value, '.');
}

// The order of the rows is the order of display, whatever the order in the certificate. An
// extension without a row here is not shown.
constexpr ExtensionSection kExtensionSections[] = {
    {"[기관 키 식별자]", oids::kAuthorityKeyId, kit::authorityKeyIdText},
    {"[주체 키 식별자]", oids::kSubjectKeyId, kit::subjectKeyIdText},
    {"[주체 대체 이름]", oids::kSubjectAltName, kit::alternativeNamesText},
    {"[발급자 대체 이름]", oids::kIssuerAltName, kit::alternativeNamesText},
    {"[CRL 배포지점]", oids::kCrlDistributionPoints, kit::distributionPointsText},
    {"[키 사용]", oids::kKeyUsage, kit::keyUsageText},
    {"[기본 제한]", oids::kBasicConstraints, kit::basicConstraintsText},
    {"[이름 제한]", oids::kNameConstraints, kit::nameConstraintsText},
    {"[정책 제한]", oids::kPolicyConstraints, kit::policyConstraintsText},
    {"[확장 키 사용]", oids::kExtendedKeyUsage, kit::extendedKeyUsageText},
    {"[정책 매핑]", oids::kPolicyMappings, kit::policyMappingsText},
    {"[인증서 정책]", oids::kCertificatePolicies, dottedPoliciesText},
    {"[기관 정보 엑세스]", oids::kAuthorityInfoAccess, kit::authorityInfoAccessText},
    {"[대리인]", oids::kProcuration, kit::procurationText},
    {"[모든 정책 사용 제한]", oids::kInhibitAnyPolicy, kit::inhibitAnyPolicyText},
    {"[최근 CRL]", oids::kFreshestCrl, kit::distributionPointsText},
    {"[주체 정보 액세스]", oids::kSubjectInfoAccess, kit::subjectInfoAccessText},
};

std::string line(const std::string& text) {
    return text + "\r\n";
}

std::string section(const std::string& heading, const std::string& value) {
    return line(heading) + line(value);
}

std::string basicSections(const kit::Certificate& certificate) {
    constexpr int kDigitsPerLine = 60;
    const std::string& date = "%Y년 %m월 %d일 %H:%M:%S"_ko;
    const kit::PublicKey key = certificate.publicKey();
    return section("[버전]"_ko, "V" + std::to_string(certificate.version())) +
           section("[일련번호]"_ko, toHex(certificate.serialNumber())) +
           section("[서명 알고리즘]"_ko, signatureAlgorithmName(certificate)) +
           section("[발급자]"_ko, certificate.issuerText()) +
           section("[유효기간 (시작)]"_ko, kit::localTimeText(certificate.notBefore(), date)) +
           section("[유효기간 (끝)]"_ko, kit::localTimeText(certificate.notAfter(), date)) +
           section("[주체]"_ko, certificate.subjectText()) +
           section("[공개키]"_ko, keyDescription(key)) +
           line(groupHexText(toHex(key.bits()), kDigitsPerLine));
}

}  // namespace

// An algorithm missing from the table, such as ECDSA with SHA-256, is given as its identifier
// followed by the "Unknown" text.
std::string signatureAlgorithmName(const kit::Certificate& certificate) {
    const std::string oid = certificate.signatureAlgorithm();
    return nameOf(kSignatureNames, oid, kit::oidText(oid) + " : Unknown AlgorithmIdentifier");
}

std::string keyAlgorithmName(const kit::Key& key) {
    const std::string& oid = key.algorithm().oid;
    return nameOf(kKeyNames, oid, kit::oidText(oid) + " : UnKnown Subject Algorithm");
}

// Goes by the kind of key, not its identifier, and allows sizes up to 4096, unlike keyDescription:
// RSA with 4096 bits is "4096 Bits" here, and with 3072 bits "Unknown".
KeySummary summarise(const kit::Key& key) {
    const std::string unknown = "Unknown";
    if (key.kind() == KeyKind::Ec) {
        return {"ECC", nameOf(kCurveNames, key.curve(), unknown)};
    }
    if (key.kind() != KeyKind::Rsa && key.kind() != KeyKind::Kcdsa) {
        return {unknown, unknown};
    }
    const std::string size = sizeText(key, 4096, " Bits");
    return {key.kind() == KeyKind::Rsa ? "RSA" : "KCDSA", size.empty() ? unknown : size};
}

// Separators go in before a character, so none trails the text. `lineLength` counts characters of
// the input, not the added blanks: "0123456789" with 8 gives "0123 4567 ", a line break, then
// "89".
std::string groupHexText(std::string_view text, int lineLength) {
    constexpr size_t kGroup = 4;
    std::string grouped;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && i % kGroup == 0) {
            grouped += ' ';
        }
        // The test for a positive length must come before the remainder, which would otherwise
        // divide by zero.
        if (i > 0 && lineLength > 0 && i % static_cast<size_t>(lineLength) == 0) {
            grouped += "\r\n";
        }
        grouped += text[i];
    }
    return grouped;
}

std::string renderCertificateText(const kit::Certificate& certificate) {
    std::string text = basicSections(certificate);
    for (const ExtensionSection& extension : kExtensionSections) {
        const auto value = certificate.extension(extension.oid);
        if (!value || value->empty()) {
            continue;
        }
        const std::string rendering = extension.render(*value);
        text += line(platform::fromUtf8(extension.heading));
        // Certificate policies that render to nothing leave just their heading; other extensions
        // still get an empty line below theirs.
        if (!rendering.empty() || extension.oid != oids::kCertificatePolicies) {
            text += line(rendering);
        }
    }
    return text;
}

}  // namespace keystead::cltk

#include "components/shared/certificate_properties.h"

#include "components/shared/credential.h"
#include "keystead/cltk/certificate_text.h"
#include "keystead/kit/error.h"
#include "keystead/kit/extension_text.h"
#include "keystead/kit/text.h"

namespace components {
namespace {

namespace kit = keystead::kit;
namespace oids = kit::oids;
using kit::Certificate;
using platform::ByteView;
using platform::toHex;

template <const kit::Oid& oid, std::string (*render)(ByteView)>
std::string extensionText(const Certificate& certificate) {
    const auto value = certificate.extension(oid);
    return value ? render(*value) : "";
}

std::string policyIds(ByteView value) {
    return kit::joined(kit::policyOids(value), "|");
}

std::string distributionUrls(ByteView value) {
    return kit::joined(kit::distributionPointUrls(value), "|");
}

constexpr std::string (*kReaders[kPropertyCount])(const Certificate&) = {
    [](const Certificate& c) { return std::to_string(c.version()); },
    [](const Certificate& c) { return toHex(c.serialNumber()); },
    keystead::cltk::signatureAlgorithmName,
    [](const Certificate& c) { return c.issuerText(); },
    [](const Certificate& c) { return c.subjectText(); },
    [](const Certificate& c) { return keystead::cltk::keyAlgorithmName(c.publicKey()); },
    [](const Certificate& c) { return timeText(c.notBefore()); },
    [](const Certificate& c) { return timeText(c.notAfter()); },
    [](const Certificate& c) { return toHex(c.publicKey().bits()); },
    [](const Certificate& c) { return toHex(c.signature()); },
    extensionText<oids::kKeyUsage, kit::keyUsageText>,
    extensionText<oids::kAuthorityKeyId, kit::authorityKeyIdText>,
    extensionText<oids::kSubjectKeyId, kit::subjectKeyIdText>,
    extensionText<oids::kExtendedKeyUsage, kit::extendedKeyUsageText>,
    extensionText<oids::kSubjectAltName, kit::alternativeNamesText>,
    extensionText<oids::kBasicConstraints, kit::basicConstraintsText>,
    extensionText<oids::kCertificatePolicies, policyIds>,
    extensionText<oids::kCrlDistributionPoints, distributionUrls>,
    extensionText<oids::kAuthorityInfoAccess, kit::authorityInfoAccessText>,
    [](const Certificate& c) { return std::string(isWithinValidity(c) ? "true" : "false"); },
};

}  // namespace

CertificateProperties propertiesOf(ByteView certificate) {
    const Certificate decoded = decodeCertificate(certificate);
    CertificateProperties properties;
    for (size_t i = 0; i < properties.size(); ++i) {
        kit::succeeds([&] { properties[i] = kReaders[i](decoded); });
    }
    return properties;
}

std::string timeText(int64_t seconds) {
    return kit::localTimeText(seconds, "%Y-%m-%d %H:%M:%S");
}

}  // namespace components

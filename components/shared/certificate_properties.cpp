/*
 * Renders a certificate as a fixed array of texts by running one reader function per element. Most
 * readers take a field straight from the certificate, while those for extensions go through
 * `extensionText`, which finds the identifier and the renderer in `kExtensions`. The position in
 * `kReaders` decides which property a text becomes, so both tables depend on their order.
 */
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

std::string policyIds(ByteView value) {
    return kit::joined(kit::policyOids(value), "|");
}

std::string distributionUrls(ByteView value) {
    return kit::joined(kit::distributionPointUrls(value), "|");
}

struct ExtensionReader {
    kit::Oid oid;
    std::string (*render)(ByteView);
};

// The extensions' properties in their order, in a table of this file's own, so that the manager's
// constants stay in its library.
constexpr ExtensionReader kExtensions[] = {
    {oids::kKeyUsage, kit::keyUsageText},
    {oids::kAuthorityKeyId, kit::authorityKeyIdText},
    {oids::kSubjectKeyId, kit::subjectKeyIdText},
    {oids::kExtendedKeyUsage, kit::extendedKeyUsageText},
    {oids::kSubjectAltName, kit::alternativeNamesText},
    {oids::kBasicConstraints, kit::basicConstraintsText},
    {oids::kCertificatePolicies, policyIds},
    {oids::kCrlDistributionPoints, distributionUrls},
    {oids::kAuthorityInfoAccess, kit::authorityInfoAccessText},
};

// The index is a template argument so that each instance is a plain function of the type that
// `kReaders` holds. An absent extension gives the empty text.
template <size_t index>
std::string extensionText(const Certificate& certificate) {
    const ExtensionReader& reader = kExtensions[index];
    const auto value = certificate.extension(reader.oid);
    return value ? reader.render(*value) : "";
}

// Element i yields property i + 1: the serial number stands at index 1, which makes it
// kSerialNumberProperty, 2. The array's size is fixed, so a removed entry still compiles but
// leaves a null pointer at the end, which propertiesOf would call.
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
    extensionText<0>,
    extensionText<1>,
    extensionText<2>,
    extensionText<3>,
    extensionText<4>,
    extensionText<5>,
    extensionText<6>,
    extensionText<7>,
    extensionText<8>,
    [](const Certificate& c) { return std::string(isWithinValidity(c) ? "true" : "false"); },
};

}  // namespace

CertificateProperties propertiesOf(ByteView certificate) {
    return propertiesOf(decodeCertificate(certificate));
}

// The last property compares the validity period with the current time, so a stored result can go
// out of date.
CertificateProperties propertiesOf(const Certificate& decoded) {
    CertificateProperties properties;
    for (size_t i = 0; i < properties.size(); ++i) {
        // Each reader runs under its own guard, so a malformed field leaves just its own text
        // empty and the rest are still filled.
        kit::succeeds([&] { properties[i] = kReaders[i](decoded); });
    }
    return properties;
}

std::string timeText(int64_t seconds) {
    return kit::localTimeText(seconds, "%Y-%m-%d %H:%M:%S");
}

}  // namespace components

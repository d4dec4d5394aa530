/*
 * Decodes one extension value at a time, through OpenSSL's templates or the kit's DER readers, and
 * renders it as text for display. Extensions that hold GeneralNames share generalNameText(), so a
 * change to its wording shows in alternative names, key identifiers, name constraints,
 * distribution points and access descriptions alike. Lines are separated by CR LF and indented
 * with tabs or spaces inside the literals. distributionPointUrls() is the exception: it returns
 * bare addresses instead of a description.
 */
#include "keystead/kit/extension_text.h"

#include <arpa/inet.h>

#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/der.h"
#include "keystead/kit/names.h"
#include "keystead/kit/oids.h"
#include "keystead/kit/text.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead::kit {
namespace {

using platform::printfFormat;
using platform::toHex;

std::string ipAddressText(ByteView address) {
    constexpr size_t kIpv4 = 4;
    constexpr size_t kIpv6 = 16;
    if (address.size() == 2 * kIpv4 || address.size() == 2 * kIpv6) {
        const size_t half = address.size() / 2;  // A name constraint: address and mask.
        return ipAddressText(address.first(half)) + "/" + ipAddressText(address.last(half));
    }
    // Any other length is no IP address, and inet_ntop() would read 16 bytes regardless of the
    // real size; show the raw bytes instead.
    if (address.size() != kIpv4 && address.size() != kIpv6) {
        return toHex(address);
    }
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.size() == kIpv4 ? AF_INET : AF_INET6, address.data(), text, sizeof text);
    return text;
}

// The type says which member of the union `d` is valid, so each case may read its own member
// alone.
std::string generalNameText(const GENERAL_NAME* name) {
    switch (name->type) {
        case GEN_EMAIL:
            return "RFC822 Name=" + asn1::textOf(name->d.rfc822Name);
        case GEN_DNS:
            return "DNS Name=" + asn1::textOf(name->d.dNSName);
        case GEN_URI:
            return "URL=" + asn1::textOf(name->d.uniformResourceIdentifier);
        case GEN_IPADD:
            return "IP Address=" + ipAddressText(asn1::view(name->d.iPAddress));
        case GEN_RID:
            return "Registered ID=" + oidText(asn1::oidOf(name->d.registeredID));
        case GEN_X400:
            // The address is shown undecoded: the whole name is encoded again and its outer tag
            // and length are dropped, which leaves the content bytes in hex.
            return "X400 Address=" +
                   toHex(der::contents(asn1::encode(ASN1_ITEM_rptr(GENERAL_NAME), name)));
        case GEN_EDIPARTY:
            return "EDIParty Name=" + asn1::textOf(name->d.ediPartyName->partyName);
        case GEN_DIRNAME:
            return "디렉토리 주소:\r\n\t"_ko + dnText(name->d.directoryName);
        // The cases above cover the other eight kinds of GeneralName, so what remains is an
        // otherName: its type identifier, then its value as DER in hex.
        default:
            return "Other Name:\r\n\t" + oidText(asn1::oidOf(name->d.otherName->type_id)) + "=" +
                   toHex(asn1::encode(name->d.otherName->value));
    }
}

// Differs from generalNameText() for an otherName only, which here stays on one line and goes
// without its type identifier.
std::string keyIdIssuerText(const GENERAL_NAME* name) {
    return name->type == GEN_OTHERNAME
               ? "Other Name=" + toHex(asn1::encode(name->d.otherName->value))
               : generalNameText(name);
}

// `render` turns one name into text; it is a parameter because the issuer of a key identifier
// words an otherName differently.
std::string namesText(const GENERAL_NAMES* names, auto render) {
    std::vector<std::string> lines;
    for (const GENERAL_NAME* name : asn1::elements<GENERAL_NAME>(names)) {
        lines.push_back(render(name));
    }
    return joined(lines, "\r\n");
}

std::string subtreesText(const char* heading, const STACK_OF(GENERAL_SUBTREE) * subtrees) {
    // An absent list gets no heading, so nameConstraintsText() shows just the kinds of subtree
    // that the extension has.
    std::string text = subtrees ? heading : "";
    for (const GENERAL_SUBTREE* subtree : asn1::elements<GENERAL_SUBTREE>(subtrees)) {
        text += "\t" + generalNameText(subtree->base) + "\r\n";
    }
    return text;
}

std::string reasonsText(const ASN1_BIT_STRING* reasons) {
    // The position in the array is the bit number in ReasonFlags, so the order must stay. Each
    // entry brings its own space and comma, hence the empty separator: bits 1 and 4 give "
    // keyCompromise, superseded,".
    constexpr std::string_view kReasons[] = {
        " unused,",      " keyCompromise,",        " cACompromise,",    " affiliationChanged,",
        " superseded,",  " cessationOfOperation,", " certificateHold,", " privilegeWithdrawn,",
        " aACompromise,"};
    return joined(namesOfSetBits(asn1::view(reasons), kReasons), "");
}

// The full name of a distribution point, or null when it has no name or has one relative to the
// CRL issuer (type 1). The type must be tested first, because both forms share a union.
const GENERAL_NAMES* fullName(const DIST_POINT* point) {
    return point->distpoint && point->distpoint->type == 0 ? point->distpoint->name.fullname
                                                           : nullptr;
}

std::string distributionPointText(const DIST_POINT* point) {
    std::string text;
    // The heading appears for either form of name, but only a full name is listed below it.
    if (point->distpoint) {
        text += "     Distribution Point Name:\r\n";
    }
    if (const GENERAL_NAMES* names = fullName(point)) {
        text += "\t     Full Name: \r\n" + namesText(names, generalNameText) + "\r\n";
    }
    if (point->reasons) {
        text += "CRL Reason=" + reasonsText(point->reasons) + "\r\n";
    }
    if (point->CRLissuer) {
        text += "CRL Issuer:" + namesText(point->CRLissuer, generalNameText) + "\r\n";
    }
    return text;
}

std::string accessMethodText(const std::string& oid) {
    if (oid == oids::kOcsp) {
        return "온라인 인증서 상태 프로토콜(1.3.6.1.5.5.7.48.1)"_ko;
    }
    if (oid == oids::kCaIssuers) {
        return "인증 기관 발급자(1.3.6.1.5.5.7.48.2)"_ko;
    }
    return "Unknown(" + oidText(oid) + ")";
}

std::string infoAccessText(const std::string& label, ByteView value) {
    const auto list =
        asn1::decode<AUTHORITY_INFO_ACCESS>(ASN1_ITEM_rptr(AUTHORITY_INFO_ACCESS), value);
    std::vector<std::string> blocks;
    for (const ACCESS_DESCRIPTION* access : asn1::elements<ACCESS_DESCRIPTION>(list.get())) {
        // The count of finished blocks numbers the next one, so the first entry is [1].
        blocks.push_back(
            printfFormat("[%zu]%s :\r\n\tAccess Method = %s\r\n\tAlternative Name:\r\n\t\t%s",
                         blocks.size() + 1, label, accessMethodText(asn1::oidOf(access->method)),
                         generalNameText(access->location)));
    }
    // A list without entries still yields a line, such as "AuthorityInfoAccess :empty".
    return blocks.empty() ? label + " :empty" : joined(blocks, "\r\n");
}

std::string purposeText(const std::string& oid) {
    constexpr std::pair<Oid, const char*> kPurposes[] = {
        {"1.3.6.1.5.5.7.3.1", "id-kp-serverAuth"},
        {"1.3.6.1.5.5.7.3.2", "id-kp-clientAuth"},
        {"1.3.6.1.5.5.7.3.3", "id-kp-codeSigning"},
        {"1.3.6.1.5.5.7.3.4", "id-kp-emailProtection"},
        {"1.3.6.1.5.5.7.3.5", "id-kp-ipsecEndSystem"},
        {"1.3.6.1.5.5.7.3.6", "id-kp-ipsecTunnel"},
        {"1.3.6.1.5.5.7.3.7", "id-kp-ipsecUser"},
        {"1.3.6.1.5.5.7.3.8", "id-kp-timeStamping"},
        {"1.3.6.1.5.5.7.3.9", "id-kp-OCSPSigning"},
        {"1.2.410.200004.10.1.2", "id-kisa-HSM"},
    };
    // A purpose that is not in the table is shown by its identifier, so an unknown one is not an
    // error.
    for (const auto& [known, name] : kPurposes) {
        if (oid == known) {
            return name;
        }
    }
    return oidText(oid);
}

// SigningFor ::= CHOICE { thirdPerson GeneralName, certRef IssuerSerial }
std::string thirdPersonText(ByteView signingFor) {
    // The alternatives of a GeneralName have context-specific tags, so a universal SEQUENCE can
    // only be the certRef. Its first field holds the issuer's GeneralNames; the serial number and
    // an optional third field are not shown.
    if (der::hasTag(signingFor, der::kSequence)) {
        return alternativeNamesText(der::readFields(signingFor, 2, 3)[0]);
    }
    const auto name = asn1::decode<GENERAL_NAME>(ASN1_ITEM_rptr(GENERAL_NAME), signingFor);
    // A directory name is shown bare here, without the heading and line break that
    // generalNameText() puts before it.
    return name->type == GEN_DIRNAME ? dnText(name->d.directoryName) : generalNameText(name.get());
}

}  // namespace

std::string alternativeNamesText(ByteView value) {
    // The decoded names are a temporary that lives until the end of this statement, long enough
    // for namesText() to copy their text.
    return namesText(asn1::decode<GENERAL_NAMES>(ASN1_ITEM_rptr(GENERAL_NAMES), value).get(),
                     generalNameText);
}

// All three fields are optional and appear in the order of the extension; when none is present the
// result is empty.
std::string authorityKeyIdText(ByteView value) {
    const auto id = asn1::decode<AUTHORITY_KEYID>(ASN1_ITEM_rptr(AUTHORITY_KEYID), value);
    std::vector<std::string> parts;
    if (id->keyid) {
        parts.push_back("KeyID=" + toHex(asn1::view(id->keyid)));
    }
    if (id->issuer) {
        parts.push_back("인증서 발급자: \r\n"_ko + namesText(id->issuer, keyIdIssuerText));
    }
    if (id->serial) {
        parts.push_back("Certificate SerialNumber=" + toHex(asn1::contents(id->serial)));
    }
    return joined(parts, "\r\n");
}

std::string subjectKeyIdText(ByteView value) {
    return toHex(der::readOctetString(value));
}

std::string keyUsageText(ByteView value) {
    // Listed by bit number of KeyUsage, so the order must stay. A first byte of 0xA0 has bits 0
    // and 2 set and reads "Digital Signature, Key Encipherment", followed by the bytes in hex.
    constexpr std::string_view kUsages[] = {
        "Digital Signature", "Non Repudiation", "Key Encipherment",
        "Data Encipherment", "Key Agreement",   "Key Cert Sign",
        "CRL Sign",          "Encipher Only",   "Decipherment Only"};
    const ByteString bits = der::readBitString(value);
    return joined(namesOfSetBits(bits, kUsages), ", ") + " (" + toHex(bits) + ")";
}

std::string extendedKeyUsageText(ByteView value) {
    std::vector<std::string> lines;
    const auto purposes =
        asn1::decode<EXTENDED_KEY_USAGE>(ASN1_ITEM_rptr(EXTENDED_KEY_USAGE), value);
    for (const ASN1_OBJECT* purpose : asn1::elements<ASN1_OBJECT>(purposes.get())) {
        lines.push_back(purposeText(asn1::oidOf(purpose)));
    }
    return joined(lines, "\r\n");
}

std::string basicConstraintsText(ByteView value) {
    const auto decoded = asn1::decode<BASIC_CONSTRAINTS>(ASN1_ITEM_rptr(BASIC_CONSTRAINTS), value);
    // An absent path length reads "None", which means no limit, while a length of 0 is shown as
    // "0" and allows no further CA below this one.
    return printfFormat(
        "Subject Type=%s, Path Length Constraint=%s", decoded->ca ? "CA" : "User",
        decoded->pathlen ? std::to_string(asn1::numberOf(decoded->pathlen)) : "None");
}

std::string nameConstraintsText(ByteView value) {
    const auto decoded = asn1::decode<NAME_CONSTRAINTS>(ASN1_ITEM_rptr(NAME_CONSTRAINTS), value);
    return "소유자 및 소유자 대체 명칭 규정:\r\n"_ko +
           subtreesText("    PERMITTEDSUBTREES:\r\n", decoded->permittedSubtrees) +
           subtreesText("    EXCLUDEDSUBTREES:\r\n", decoded->excludedSubtrees);
}

std::string distributionPointsText(ByteView value) {
    const auto points = asn1::decode<CRL_DIST_POINTS>(ASN1_ITEM_rptr(CRL_DIST_POINTS), value);
    std::string text;
    int number = 0;
    for (const DIST_POINT* point : asn1::elements<DIST_POINT>(points.get())) {
        // The number goes up before it is printed, so the points count from 1.
        text += printfFormat("[%d] CRL Distribution Point\r\n", ++number) +
                distributionPointText(point);
    }
    return text;
}

// Collects the URIs among the full names, in the order of the extension. Names of other kinds,
// relative names and the CRL issuer are passed over, so the result may be empty although the
// extension has points.
std::vector<std::string> distributionPointUrls(ByteView value) {
    const auto points = asn1::decode<CRL_DIST_POINTS>(ASN1_ITEM_rptr(CRL_DIST_POINTS), value);
    std::vector<std::string> urls;
    for (const DIST_POINT* point : asn1::elements<DIST_POINT>(points.get())) {
        for (const GENERAL_NAME* name : asn1::elements<GENERAL_NAME>(fullName(point))) {
            if (name->type == GEN_URI) {
                urls.push_back(asn1::textOf(name->d.uniformResourceIdentifier));
            }
        }
    }
    return urls;
}

std::string authorityInfoAccessText(ByteView value) {
    return infoAccessText("AuthorityInfoAccess", value);
}

std::string subjectInfoAccessText(ByteView value) {
    return infoAccessText("SubjectInfoAccess", value);
}

// Common PKI: SEQUENCE { country [1] OPTIONAL, typeOfSubstitution [2] OPTIONAL, signingFor [3] }
std::string procurationText(ByteView value) {
    std::string text = "Procuration :";
    // Fields are told apart by tag, not by position, since the first two may be absent: 0xA1 is
    // the country and 0xA3 the person signed for. A typeOfSubstitution, 0xA2, is skipped without a
    // trace in the text.
    for (const ByteString& field : der::readFields(value, 1, 3)) {
        if (der::hasTag(field, der::constructedTag(1))) {
            text += "\r\n\tCountry = " + der::readText(der::contents(field));
        } else if (der::hasTag(field, der::constructedTag(3))) {
            text += "\r\n\tThird Person = " + thirdPersonText(der::contents(field));
        }
    }
    return text;
}

}  // namespace keystead::kit

// The part of extension_text.h that concerns certificate policies.
#include <openssl/x509v3.h>

#include "keystead/kit/asn1.h"
#include "keystead/kit/extension_text.h"
#include "keystead/kit/oids.h"
#include "keystead/kit/text.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead::kit {
namespace {

using platform::printfFormat;

// The result owns the decoded tree, so callers keep it in a local variable for as long as they use
// the raw pointers found in it.
asn1::Value<CERTIFICATEPOLICIES> decodePolicies(ByteView value) {
    return asn1::decode<CERTIFICATEPOLICIES>(ASN1_ITEM_rptr(CERTIFICATEPOLICIES), value);
}

// Both parts of a notice are optional. One with neither gives an empty string, which leaves the
// "Qualifier:" heading of policyText() with nothing under it.
std::string noticeText(const USERNOTICE* notice) {
    std::string text;
    if (const NOTICEREF* reference = notice->noticeref) {
        std::vector<std::string> numbers;
        for (const ASN1_INTEGER* number : asn1::elements<ASN1_INTEGER>(reference->noticenos)) {
            numbers.push_back(std::to_string(asn1::numberOf(number)));
        }
        text += "\t\t\tNotice Reference:\r\n\t\t\t\tOrganization=" +
                asn1::textOf(reference->organization) +
                "\r\n\t\t\t\tNotice Number=" + joined(numbers, ", ") + "\r\n";
    }
    if (notice->exptext) {
        text += "\t\t\tNotice Text=" + asn1::textOf(notice->exptext) + "\r\n";
    }
    return text;
}

// The qualifier's identifier tells which member of the union `d` is set, so it is examined before
// a member is read. Kinds other than these two still appear, as the hex of their encoding.
std::string qualifierText(const POLICYQUALINFO* qualifier) {
    switch (OBJ_obj2nid(qualifier->pqualid)) {
        case NID_id_qt_cps:
            return "\t\t\t" + asn1::textOf(qualifier->d.cpsuri) + "\r\n";
        case NID_id_qt_unotice:
            return noticeText(qualifier->d.usernotice);
        default:
            return "\t\t\t" + platform::toHex(asn1::encode(qualifier->d.other)) + "\r\n";
    }
}

std::string policyText(const POLICYINFO* policy, int number, char separator) {
    const std::string oid = asn1::oidOf(policy->policyid);
    std::string text =
        printfFormat("[%d] Certificate Policy : \r\n\tPolicyIdentifier=%s\r\n", number,
                     oid == oids::kAnyPolicy ? "모든 발급 정책"_ko : oidText(oid, separator));
    // Restarts for each policy, while `number` comes from the caller: the second qualifier of the
    // third policy is headed "[3,2]".
    int qualifierNumber = 0;
    for (const POLICYQUALINFO* qualifier : asn1::elements<POLICYQUALINFO>(policy->qualifiers)) {
        text += printfFormat("\t[%d,%d] Policy Qualifier Info:\r\n\t\tPolicy Qualifier Id=%s\r\n",
                             number, ++qualifierNumber,
                             oidText(asn1::oidOf(qualifier->pqualid), separator));
        text += "\t\tQualifier:\r\n" + qualifierText(qualifier);
    }
    return text;
}

// An absent count gives no line, but a count of 0 gives one that ends in 0. The two must stay
// distinct: 0 applies the constraint at once, while absence sets none.
std::string skipCountLine(const std::string& label, const ASN1_INTEGER* count) {
    return count ? label + std::to_string(asn1::numberOf(count)) + "\r\n" : "";
}

}  // namespace

std::string policiesText(ByteView value, char separator) {
    const auto policies = decodePolicies(value);
    std::string text;
    int number = 0;
    for (const POLICYINFO* policy : asn1::elements<POLICYINFO>(policies.get())) {
        text += policyText(policy, ++number, separator);
    }
    return text;
}

// Keeps the order of the extension and any duplicates. The any-policy identifier is returned as
// its OID, not as the wording that policyText() puts in its place.
std::vector<std::string> policyOids(ByteView value) {
    const auto policies = decodePolicies(value);
    std::vector<std::string> result;
    for (const POLICYINFO* policy : asn1::elements<POLICYINFO>(policies.get())) {
        result.push_back(asn1::oidOf(policy->policyid));
    }
    return result;
}

// Takes the first address and the first notice text that are not empty, each independently of the
// other. If policy 1 has only an address and policy 2 has both, the result pairs the address of
// policy 1 with the text of policy 2.
PolicyQualifiers policyQualifiers(ByteView value) {
    const auto policies = decodePolicies(value);
    PolicyQualifiers found;
    for (const POLICYINFO* policy : asn1::elements<POLICYINFO>(policies.get())) {
        for (const POLICYQUALINFO* qualifier : asn1::elements<POLICYQUALINFO>(policy->qualifiers)) {
            const int kind = OBJ_obj2nid(qualifier->pqualid);
            if (kind == NID_id_qt_cps && found.cpsAddress.empty()) {
                // A notice may hold only a reference, with a null `exptext`. Testing for that here
                // avoids reading the null and lets a later notice supply the text.
                found.cpsAddress = asn1::textOf(qualifier->d.cpsuri);
            } else if (kind == NID_id_qt_unotice && found.userNotice.empty() &&
                       qualifier->d.usernotice->exptext) {
                found.userNotice = asn1::textOf(qualifier->d.usernotice->exptext);
            }
        }
    }
    return found;
}

// Each field is optional, so the result has two lines, one or none.
std::string policyConstraintsText(ByteView value) {
    const auto decoded =
        asn1::decode<POLICY_CONSTRAINTS>(ASN1_ITEM_rptr(POLICY_CONSTRAINTS), value);
    return skipCountLine("허용되지 않는 정책이 허용되는 인증경로 길이 : "_ko,
                         decoded->requireExplicitPolicy) +
           skipCountLine("PolicyMapping이 허용되는 인증경로 길이 : "_ko,
                         decoded->inhibitPolicyMapping);
}

// The heading is written even when the sequence holds no mappings, so the result is never empty.
std::string policyMappingsText(ByteView value) {
    std::string text = "Certificate Policies Mappings : \r\n";
    int number = 0;
    const auto mappings = asn1::decode<POLICY_MAPPINGS>(ASN1_ITEM_rptr(POLICY_MAPPINGS), value);
    for (const POLICY_MAPPING* mapping : asn1::elements<POLICY_MAPPING>(mappings.get())) {
        text += printfFormat("\t[%d]\r\n\t\t발급자 인증정책 %s\r\n\t\t호환될 인증정책 %s\r\n"_ko,
                             ++number, oidText(asn1::oidOf(mapping->issuerDomainPolicy)),
                             oidText(asn1::oidOf(mapping->subjectDomainPolicy)));
    }
    return text;
}

std::string inhibitAnyPolicyText(ByteView value) {
    // The decoded integer is a temporary that lives until the end of this full expression, so the
    // pointer from get() is still valid when numberOf() reads it.
    return std::to_string(
        asn1::numberOf(asn1::decode<ASN1_INTEGER>(ASN1_ITEM_rptr(ASN1_INTEGER), value).get()));
}

}  // namespace keystead::kit

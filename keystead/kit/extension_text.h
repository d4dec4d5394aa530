// Certificate extensions as CP949 display text. Each function takes the contents of extnValue and
// throws kit::Error when they are malformed.
#pragma once

#include <string>
#include <vector>

#include "keystead/kit/byte_string.h"

namespace keystead::kit {

std::string alternativeNamesText(ByteView value);
std::string authorityKeyIdText(ByteView value);
std::string subjectKeyIdText(ByteView value);
std::string keyUsageText(ByteView value);
std::string extendedKeyUsageText(ByteView value);
std::string basicConstraintsText(ByteView value);
std::string nameConstraintsText(ByteView value);
std::string distributionPointsText(ByteView value);
std::string authorityInfoAccessText(ByteView value);
std::string subjectInfoAccessText(ByteView value);
std::string procurationText(ByteView value);

// `separator` stands between the arcs of each policy identifier.
std::string policiesText(ByteView value, char separator);
std::string policyConstraintsText(ByteView value);
std::string policyMappingsText(ByteView value);
std::string inhibitAnyPolicyText(ByteView value);

// The first of each kind among the policies; empty where there is none.
struct PolicyQualifiers {
    std::string cpsAddress;
    std::string userNotice;
};
PolicyQualifiers policyQualifiers(ByteView value);

// Dotted, in the certificate's order.
std::vector<std::string> policyOids(ByteView value);
std::vector<std::string> distributionPointUrls(ByteView value);

}  // namespace keystead::kit

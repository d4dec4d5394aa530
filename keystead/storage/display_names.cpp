#include "keystead/storage/display_names.h"

#include <algorithm>
#include <span>

#include "keystead/support/setup.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

struct Policy {
    std::string_view oid;
    std::string_view name;
};

struct Authority {
    std::string_view organisation;
    std::string_view name;
    std::span<const Policy> policies;
};

constexpr Policy kYessignPolicies[] = {
    {"1 2 410 200005 1 1 1", "개인 범용"},       {"1 2 410 200005 1 1 4", "개인 은행/보험"},
    {"1 2 410 200005 1 1 6 2", "개인 신용카드"}, {"1 2 410 200005 1 1 5", "법인 범용"},
    {"1 2 410 200005 1 1 2", "법인 은행/보험"},  {"1 2 410 200005 1 1 6 1", "법인 뱅킹용"},
    {"1 2 410 200005 1 1 6 3", "법인 조달청용"}, {"1 2 410 200005 1 1 3", "서버 서버용"},
};

constexpr Policy kSignKoreaPolicies[] = {
    {"1 2 410 200004 5 1 1 1", "개인 최고액거래"}, {"1 2 410 200004 5 1 1 2", "개인 최고액서버"},
    {"1 2 410 200004 5 1 1 3", "법인 최고액거래"}, {"1 2 410 200004 5 1 1 4", "법인 최고액서버"},
    {"1 2 410 200004 5 1 1 5", "개인 범용"},       {"1 2 410 200004 5 1 1 6", "개인 범용서버"},
    {"1 2 410 200004 5 1 1 7", "법인 범용"},       {"1 2 410 200004 5 1 1 8", "법인 범용서버"},
    {"1 2 410 200004 5 1 1 9", "개인 증권보험"},   {"1 2 410 200004 5 1 1 10", "법인 증권보험"},
    {"1 2 410 200004 5 1 1 11", "개인 서버"},      {"1 2 410 200004 5 1 1 12", "법인 서버"},
};

constexpr Policy kNcaSignPolicies[] = {
    {"1 2 410 200004 5 3 1 1", "기관 기관용"},
    {"1 2 410 200004 5 3 1 2", "법인 법인용"},
    {"1 2 410 200004 5 3 1 3", "서버 서버용"},
    {"1 2 410 200004 5 3 1 4", "개인 개인용"},
};

constexpr Policy kCrossCertPolicies[] = {
    {"1 2 410 200004 5 4 1 1", "개인 범용"},     {"1 2 410 200004 5 4 1 2", "법인 범용"},
    {"1 2 410 200004 5 4 1 3", "서버 상호연동"}, {"1 2 410 200004 5 4 1 4", "개인 특수목적"},
    {"1 2 410 200004 5 4 1 5", "법인 특수목적"},
};

constexpr Policy kKicaPolicies[] = {
    {"1 2 410 200004 5 2 1 1", "법인 1등급"},    {"1 2 410 200004 5 2 1 2", "개인 1등급"},
    {"1 2 410 200004 5 2 1 3", "특별 전자입찰"}, {"1 2 410 200004 5 2 1 4", "서버 1등급"},
    {"1 2 410 200004 5 2 1 5", "법인 특별등급"}, {"1 2 410 200004 5 2 1 6", "개인 특별등급"},
};

constexpr Authority kAuthorities[] = {
    {"yessign", "금융결제원", kYessignPolicies}, {"signkorea", "증권전산", kSignKoreaPolicies},
    {"ncasign", "한국전산원", kNcaSignPolicies}, {"crosscert", "전자인증", kCrossCertPolicies},
    {"kica", "정보인증", kKicaPolicies},
};

// The last entry for an identifier counts.
std::string ownPolicyName(std::string_view oid) {
    const LibrarySetup& library = librarySetup();
    for (int i = std::min(library.policyOids.size(), library.policyNames.size()) - 1; i >= 0; --i) {
        if (library.policyOids[i] == oid) {
            return library.policyNames[i];
        }
    }
    return library.otherPolicyName;
}

}  // namespace

DisplayNames GetCAPolicyName(std::string_view issuerO, std::string_view policyOid) {
    if (platform::equalsIgnoringCase(issuerO, kOwnCaName)) {
        return {"제브라"_ko, ownPolicyName(policyOid)};
    }
    DisplayNames names{platform::toLower(issuerO), "특수목적용"_ko};
    const auto* authority =
        std::ranges::find(kAuthorities, std::string_view(names.ca), &Authority::organisation);
    if (authority != std::end(kAuthorities)) {
        names.ca = platform::fromUtf8(authority->name);
        const auto policy = std::ranges::find(authority->policies, policyOid, &Policy::oid);
        if (policy != authority->policies.end()) {
            names.policy = platform::fromUtf8(policy->name);
        }
    }
    return names;
}

}  // namespace keystead

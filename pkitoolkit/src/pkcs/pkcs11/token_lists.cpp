// The driver list file and its entries.
#include "pkitoolkit/src/pkcs/pkcs11/token_lists.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"
#include "platform/token_driver_list.h"

namespace pkitoolkit::pkcs11 {
namespace {

constinit const Logger kDriverLog{"CryptokiUtil::TokenCnfInfo"};
constinit const Logger kDistributionLog{"CryptokiUtil::TokenDistributionInfo"};

}  // namespace

TokenCnfInfo::TokenCnfInfo() : LogUtil(kDriverLog) {}

TokenDistributionInfo::TokenDistributionInfo() : LogUtil(kDistributionLog) {}

}  // namespace pkitoolkit::pkcs11

namespace {

using pkitoolkit::pkcs11::TokenCnfInfo;
using platform::DriverValue;

// The toolkit takes a value as its line holds it, blanks and quotes included, up to a further "=".
std::string_view asWritten(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of('='), text.size()));
    return text.substr(0, text.find('='));
}

using Setter = void (TokenCnfInfo::*)(const char*, int);
constexpr std::pair<DriverValue, Setter> kFields[] = {
    {DriverValue::kInfo, &TokenCnfInfo::setDriverInfo},
    {DriverValue::kName, &TokenCnfInfo::setDriverName},
    {DriverValue::kPrograms, &TokenCnfInfo::setDriverPrograms},
    {DriverValue::kSignatureToken, &TokenCnfInfo::setDriverSignature},
};

// The entry of one listed name, with the values that its section holds; null when a key without a
// value has damaged the section.
std::unique_ptr<TokenCnfInfo> entryFor(const platform::ListedTokenDriver& listed) {
    if (listed.hasKeyWithoutValue()) {
        return nullptr;
    }
    auto entry = std::make_unique<TokenCnfInfo>();
    entry->setSectionName(listed.name.data(), static_cast<int>(listed.name.size()));
    for (const auto& [key, setter] : kFields) {
        if (const auto text = listed.written(key)) {
            const std::string_view value = asWritten(*text);
            if (value.empty()) {
                return nullptr;
            }
            (entry.get()->*setter)(value.data(), static_cast<int>(value.size()));
        }
    }
    return entry;
}

bool isComplete(const TokenCnfInfo& entry) {
    return entry.getDriverName() != nullptr && entry.getDriverInfo() != nullptr &&
           entry.getpDriverPrograms() != nullptr && entry.getDriverSignature() != nullptr;
}

// The toolkit takes each name once, and none that begins with "Driver", the key's own name.
bool isNew(std::string_view name, const std::vector<std::unique_ptr<TokenCnfInfo>>& earlier) {
    const auto same = [&](const auto& entry) {
        return platform::equalsIgnoringCase(entry->getDriverSectionName(), name);
    };
    return !name.starts_with("Driver") && std::ranges::none_of(earlier, same);
}

}  // namespace

int CryptokiUtil::readTokenCnfListFromCnfFile() {
    const auto listed = platform::readTokenDriverList();
    if (!listed) {
        logger().fail<QMPKI::DeviceErrorException>(pkitoolkit::kDriverListUnreadable,
                                                   "환경파일을 읽을 수 없습니다."_ko);
    }
    drivers_.clear();
    int names = 0;
    for (const auto& driver : *listed) {
        auto entry = isNew(driver.name, drivers_) ? entryFor(driver) : nullptr;
        if (entry) {
            names += entry->getDriverName() != nullptr ? 1 : 0;
            drivers_.push_back(std::move(entry));
        }
    }
    // The names of incomplete entries count all the same.
    std::erase_if(drivers_, [](const auto& entry) { return !isComplete(*entry); });
    return names;
}

CryptokiUtil::TokenCnfInfo* CryptokiUtil::getTokenCnfInfo(int index) {
    if (index < 0 || static_cast<size_t>(index) >= drivers_.size()) {
        logger().error("::getTokenCnfInfo index가 토큰 CNF 리스트 범위를 벗어납니다."_ko);
        return nullptr;
    }
    return drivers_[static_cast<size_t>(index)].get();
}

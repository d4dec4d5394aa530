#include "keystead/storage/pkcs11_driver_list.h"

#include <algorithm>

#include "keystead/support/desktop.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/ini.h"
#include "platform/settings.h"
#include "platform/token_driver_list.h"

namespace keystead {
namespace {

using platform::DriverValue;
using platform::kDriverKeys;
using platform::printfFormat;

constexpr int kNotLoaded = -1;
constexpr size_t kLongestValue = 1023;

// Other programs that share the file see no more of a section than its first kLongestValue bytes.
bool beginsWithAllKeys(const platform::IniFile::Section& section) {
    size_t offset = 0;
    size_t found = 0;
    for (const auto& entry : section.entries) {
        offset += entry.key.size() + 1;
        const auto named = [&](std::string_view key) {
            return platform::equalsIgnoringCase(key, entry.key);
        };
        if (offset < kLongestValue && std::ranges::any_of(kDriverKeys, named)) {
            ++found;
        }
        offset += entry.value.size() + 1;
    }
    return found >= kDriverKeys.size();
}

void offerDriverPage() {
    const std::string& problem =
        "연결된 보안 토큰이 없거나 필요한 보안토큰 구동 프로그램이 설치되지 않았습니다.\n"
        "보안 토큰을 연결하시거나, 보안토큰 구동 프로그램을 설치하신 후 다시 시도 하시기 바랍니다."_ko;
    const std::string url = driverPageUrl();
    if (url.empty()) {
        userInterface().warn("주의"_ko, problem);
        return;
    }
    const std::string& question = "보안토큰 구동프로그램 설치페이지를 여시겠습니까?"_ko;
    std::string failure;
    if (userInterface().ask("주의"_ko, problem + "\n\r\n" + question) &&
        !OpenDefaultBrowser(url, failure)) {
        userInterface().warn(
            "오류"_ko,
            printfFormat("%s\r\n%s\r\n\r\n(%s)", failure,
                         "아래의 주소에서 보안토큰 구동프로그램을 설치하여 주십시오."_ko, url));
    }
}

void reportIncompleteSection() {
    userInterface().warn(
        "주의"_ko,
        "'npki_pkcs11.cnf'파일내에 정보필드가 없거나 필드의 내용이 없습니다. \n\r\n"
        "구동프로그램을 다시 설치후 사용해 주세요"_ko);
}

}  // namespace

std::string driverPageUrl() {
    const std::string host = platform::Settings::forUser().text("token", "driverPageHost");
    return host.empty() ? "" : "http://" + host + "/kor/hsm/hsm.jsp";
}

bool CPKCS11DriverInfo::Load(const platform::ListedTokenDriver& listed) {
    if (!listed.section || !beginsWithAllKeys(*listed.section) || listed.hasKeyWithoutValue()) {
        return false;
    }
    for (size_t field = 0; field < values_.size(); ++field) {
        values_.at(field) =
            listed.value(static_cast<DriverValue>(field)).value_or("").substr(0, kLongestValue);
    }
    return std::ranges::none_of(values_, [](const std::string& value) { return value.empty(); });
}

int CPKCS11DriverList::Load(bool silent) {
    drivers_.clear();
    if (!platform::isFile(platform::tokenDriverListFile())) {
        if (!silent) {
            offerDriverPage();
        }
        return kNotLoaded;
    }
    // A file that exists but cannot be read lists nothing, as to the profile functions.
    const auto drivers = platform::readTokenDriverList();
    for (const auto& listed : drivers.value_or(std::vector<platform::ListedTokenDriver>())) {
        CPKCS11DriverInfo driver;
        if (!driver.Load(listed)) {
            if (!silent) {
                reportIncompleteSection();
            }
            return kNotLoaded;
        }
        drivers_.push_back(std::move(driver));
    }
    return 0;
}

const CPKCS11DriverInfo* CPKCS11DriverList::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? &drivers_[static_cast<size_t>(index)] : nullptr;
}

}  // namespace keystead

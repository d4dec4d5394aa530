// The driver list file and its entries.
#include "pkitoolkit/src/pkcs/pkcs11/token_lists.h"

#include <string>
#include <string_view>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/file_util.h"
#include "platform/code_page.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace pkitoolkit::pkcs11 {
namespace {

constinit const Logger kDriverLog{"CryptokiUtil::TokenCnfInfo"};
constinit const Logger kDistributionLog{"CryptokiUtil::TokenDistributionInfo"};

}  // namespace

TokenCnfInfo::TokenCnfInfo() : LogUtil(kDriverLog) {}

TokenDistributionInfo::TokenDistributionInfo() : LogUtil(kDistributionLog) {}

}  // namespace pkitoolkit::pkcs11

namespace {

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (!line.empty()) {
            out.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}

// The first run after the key that holds no "="; empty when there is none.
std::string_view keyValue(std::string_view line, size_t keyLength) {
    std::string_view rest = line.substr(keyLength);
    const size_t start = rest.find_first_not_of(
        '=', rest.find('=') == std::string_view::npos ? rest.size() : rest.find('='));
    if (start == std::string_view::npos || rest.find('=') == std::string_view::npos) {
        return {};
    }
    rest.remove_prefix(start);
    return rest.substr(0, rest.find('='));
}

}  // namespace

int CryptokiUtil::readTokenCnfListFromCnfFile() {
    const std::string path =
        platform::childIgnoringCase(platform::systemFolder(), "npki_pkcs11.cnf").string();
    ByteArray content;
    try {
        FileUtil::load(path.c_str(), &content);
    } catch (const QMPKI::PKIException&) {
        logger().fail<QMPKI::DeviceErrorException>(pkitoolkit::kDriverListUnreadable,
                                                   "환경파일을 읽을 수 없습니다."_ko);
    }
    enum class State { kOutside, kDriverList, kSection } state = State::kOutside;
    TokenCnfInfo* current = nullptr;
    int names = 0;
    const auto enterSection = [&](std::string_view line) {
        if (line.starts_with("[PKCS#11.Driver]")) {
            state = State::kDriverList;
            return;
        }
        const std::string_view name = line.substr(1, line.size() - 2);
        current = nullptr;
        // An entry of exactly that name comes first, so that [Token] does not land on TokenA.
        for (const auto& entry : drivers_) {
            if (name == entry->getDriverSectionName()) {
                current = entry.get();
                break;
            }
        }
        for (size_t i = 0; current == nullptr && i < drivers_.size(); ++i) {
            if (std::string_view(drivers_[i]->getDriverSectionName()).starts_with(name)) {
                current = drivers_[i].get();
            }
        }
        state = State::kSection;
    };
    for (const std::string_view line : lines(content.text())) {
        if (line.starts_with("[")) {
            enterSection(line);
            continue;
        }
        if (state == State::kDriverList && line.starts_with("Driver")) {
            drivers_.clear();
            for (size_t at = 0; at < line.size();) {
                const size_t start = line.find_first_not_of("= ", at);
                if (start == std::string_view::npos) {
                    break;
                }
                const size_t end = std::min(line.find_first_of("= ", start), line.size());
                const std::string_view piece = line.substr(start, end - start);
                if (!piece.starts_with("Driver")) {
                    auto entry = std::make_unique<TokenCnfInfo>();
                    entry->setSectionName(piece.data(), static_cast<int>(piece.size()));
                    drivers_.push_back(std::move(entry));
                }
                at = end;
            }
            state = State::kOutside;
            continue;
        }
        if (state != State::kSection) {
            continue;
        }
        using Setter = void (TokenCnfInfo::*)(const char*, int);
        static constexpr std::pair<std::string_view, Setter> kKeys[] = {
            {"Info", &TokenCnfInfo::setDriverInfo},
            {"Name", &TokenCnfInfo::setDriverName},
            {"SignatureToken", &TokenCnfInfo::setDriverSignature},
            {"Programs", &TokenCnfInfo::setDriverPrograms},
        };
        for (const auto& [key, setter] : kKeys) {
            if (!line.starts_with(key)) {
                continue;
            }
            const std::string_view value = keyValue(line, key.size());
            if (value.empty()) {
                // A key without a value ends the reading.
                goto finished;
            }
            if (current != nullptr) {
                (current->*setter)(value.data(), static_cast<int>(value.size()));
                if (key == "Name") {
                    ++names;
                }
            }
            break;
        }
    }
finished:
    std::erase_if(drivers_, [](const auto& entry) {
        return entry->getDriverName() == nullptr || entry->getDriverInfo() == nullptr ||
               entry->getpDriverPrograms() == nullptr || entry->getDriverSignature() == nullptr;
    });
    return names;
}

CryptokiUtil::TokenCnfInfo* CryptokiUtil::getTokenCnfInfo(int index) {
    if (index < 0 || static_cast<size_t>(index) >= drivers_.size()) {
        logger().error("::getTokenCnfInfo index가 토큰 CNF 리스트 범위를 벗어납니다."_ko);
        return nullptr;
    }
    return drivers_[static_cast<size_t>(index)].get();
}

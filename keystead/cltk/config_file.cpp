#include "keystead/cltk/config_file.h"

#include <charconv>

#include "keystead/cltk/api_call.h"
#include "keystead/kit/names.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace keystead::cltk {
namespace {

constexpr size_t kLongestValue = 511;

std::optional<std::string> readContent(const std::string& path) {
    return platform::readTextFile(platform::nativePath(path));
}

std::string_view takeLine(std::string_view& text) {
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    return line;
}

bool definesKey(std::string_view line, std::string_view key) {
    return line.starts_with(key) && line.find_first_of("= ", key.size()) == key.size() &&
           line.find('=') != std::string_view::npos;
}

}  // namespace

ConfigFile ConfigFile::of(const CLTK_API_CTX& ctx) {
    ensure(!ctx.pszConfFilePath.empty(), kErrNoConfigFile);
    auto content = readContent(ctx.pszConfFilePath);
    if (!content) {
        throw ApiError(kErrConfigUnreadable);
    }
    return ConfigFile(std::move(*content));
}

std::optional<std::string> ConfigFile::text(std::string_view section, std::string_view key) const {
    const std::string heading = platform::printfFormat("[%s]", section);
    std::string_view rest = content_;
    while (!rest.empty() && !takeLine(rest).starts_with(heading)) {
    }
    while (!rest.empty() && !rest.starts_with('[')) {
        const std::string_view line = takeLine(rest);
        if (definesKey(line, key)) {
            const std::string value(
                platform::trimmed(line.substr(line.find('=') + 1)).substr(0, kLongestValue));
            return value.empty() ? std::nullopt : std::optional(value);
        }
    }
    return std::nullopt;
}

std::string ConfigFile::requiredText(std::string_view section, std::string_view key) const {
    const auto value = text(section, key);
    if (!value) {
        throw ApiError::filled(kErrConfigKeyMissing, section, key);
    }
    return *value;
}

int ConfigFile::number(std::string_view section, std::string_view key, int fallback) const {
    const auto value = text(section, key);
    if (!value) {
        return fallback;
    }
    int result = 0;
    std::from_chars(value->data(), value->data() + value->size(), result);
    return result;
}

std::optional<std::string> ConfigFile::caSection(std::string_view dn) const {
    const int count = number("VALIDATOIN_OPTION", "CA_INFO_COUNT", 0);
    for (int index = 0; index < count; ++index) {
        const std::string section = platform::printfFormat("CA_INFO%d", index + 1);
        if (kit::sameDn(requiredText(section, "CA_DN"), dn)) {
            return section;
        }
    }
    return std::nullopt;
}

int getTimeOutOption(const CLTK_API_CTX& ctx, int* seconds) {
    enum { kNoFile = 1, kUnreadable = 2, kNotSet = 3 };
    if (ctx.pszConfFilePath.empty()) {
        return kNoFile;
    }
    const auto content = readContent(ctx.pszConfFilePath);
    if (!content) {
        return kUnreadable;
    }
    const int value = ConfigFile(*content).number("CLTK_OPTION", "TIME_OUT", 0);
    if (value <= 0) {
        return kNotSet;
    }
    *seconds = value;
    return kOk;
}

}  // namespace keystead::cltk

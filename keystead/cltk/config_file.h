// The toolkit's configuration file. Its syntax is stricter than that of other INI files: names are
// case-sensitive and begin their line, and there are no comments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct CLTK_API_CTX;

namespace keystead::cltk {

inline constexpr std::string_view kConfigFileName = "VUZEvaroziV30.conf";

class ConfigFile {
public:
    explicit ConfigFile(std::string content) : content_(std::move(content)) {}

    // The context's file. Throws ApiError: kErrNoConfigFile or kErrConfigUnreadable.
    static ConfigFile of(const CLTK_API_CTX& ctx);

    // None for a missing key and for an empty value.
    std::optional<std::string> text(std::string_view section, std::string_view key) const;
    // Throws ApiError with kErrConfigKeyMissing.
    std::string requiredText(std::string_view section, std::string_view key) const;
    int number(std::string_view section, std::string_view key, int fallback) const;

    // The name of the first CA_INFO section whose CA_DN is `dn`. A section without a CA_DN before
    // it throws as requiredText() does.
    std::optional<std::string> caSection(std::string_view dn) const;

private:
    std::string content_;
};

// 0 and the sockets' time-out; else 1 (no file is set), 2 (it cannot be read) or 3 (it sets none).
int getTimeOutOption(const CLTK_API_CTX& ctx, int* seconds);

}  // namespace keystead::cltk

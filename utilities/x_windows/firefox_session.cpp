#include "utilities/x_windows/firefox_session.h"

#include <lz4.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/json.h"

namespace Util::Process {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic("mozLz40\0", 8);
constexpr std::size_t kHeaderSize = kMagic.size() + 4;
// A store of many windows and tabs has a few MiB; each MiB of it costs the reader some fifty.
constexpr std::uintmax_t kMostBytes = std::uintmax_t{16} << 20;

/// The profile folder whose lock file the process holds open, as Firefox does while it runs.
std::optional<fs::path> heldProfile(Id id) {
    std::error_code error;
    for (fs::directory_iterator entry("/proc/" + std::to_string(id) + "/fd", error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(entry->path(), unreadable);
        if (!unreadable && target.filename() == ".parentlock") {
            return target.parent_path();
        }
    }
    return std::nullopt;
}

/// A file of Mozilla's LZ4 format: its magic, the size unpacked in four bytes from the least
/// significant, and one LZ4 block.
std::string unpacked(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size < kHeaderSize || size > kMostBytes) {
        return {};
    }
    std::string packed(size, '\0');
    std::ifstream in(file, std::ios::binary);
    if (!in.read(packed.data(), static_cast<std::streamsize>(size)) ||
        std::string_view(packed).substr(0, kMagic.size()) != kMagic) {
        return {};
    }
    std::uint32_t length = 0;
    for (std::size_t index = kHeaderSize; index-- > kMagic.size();) {
        length = length << 8 | static_cast<unsigned char>(packed[index]);
    }
    if (length > kMostBytes) {
        return {};
    }
    std::string text(length, '\0');
    const int made =
        LZ4_decompress_safe(packed.data() + kHeaderSize, text.data(),
                            static_cast<int>(size - kHeaderSize), static_cast<int>(length));
    return made == static_cast<int>(length) ? text : std::string();
}

/// The element that a count from 1, as the store counts, names; null when there is none.
const Json::Value* nth(const Json::Value& list, const Json::Value& number) {
    if (!list.isArray() || !number.isInt()) {
        return nullptr;
    }
    const int index = number.asInt();
    return index >= 1 && static_cast<unsigned>(index) <= list.size() ? &list[index - 1] : nullptr;
}

}  // namespace

std::string FirefoxSessionTitle(Id id) {
    const std::optional<fs::path> profile = heldProfile(id);
    if (!profile) {
        return {};
    }
    // Read as it stands, so that its strings stay UTF-8.
    const Json::Value session =
        Json::Parse(unpacked(*profile / "sessionstore-backups/recovery.jsonlz4"));
    const Json::Value* window = nth(session["windows"], session.get("selectedWindow", 1));
    const Json::Value* tab = window ? nth((*window)["tabs"], (*window)["selected"]) : nullptr;
    const Json::Value* entry = tab ? nth((*tab)["entries"], (*tab)["index"]) : nullptr;
    return entry && (*entry)["title"].isString() ? (*entry)["title"].asString() : std::string();
}

}  // namespace Util::Process

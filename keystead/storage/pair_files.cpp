#include "keystead/storage/pair_files.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "keystead/support/folder_listing.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/key_files.h"
#include "platform/paths.h"

namespace keystead::storage {
namespace {

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string inFolder(std::string_view folder, std::string_view name) {
    const bool isClosed = folder.ends_with('\\') || folder.ends_with('/');
    return std::string(folder).append(isClosed ? "" : "\\").append(name);
}

bool fileExists(std::string_view path) {
    platform::finishInterruptedWrite(platform::nativePath(path).parent_path());
    return platform::isFile(platform::nativePath(path));
}

cltk::PairPaths pairWithPrefix(std::string_view folder, std::string_view prefix) {
    const std::string start = inFolder(folder, prefix);
    return {start + "Cert.der", start + "Pri.key"};
}

std::string keyNameOf(std::string_view name) {
    return replaced(std::string(name), "Cert", "Pri") + ".key";
}

cltk::PairPaths pairWithName(std::string_view folder, std::string_view name) {
    return {inFolder(folder, name) + ".der", inFolder(folder, keyNameOf(name))};
}

std::string prefixOf(std::string_view certificateName) {
    return replaced(platform::toLower(certificateName.substr(0, certificateName.rfind('.'))),
                    "cert", "");
}

bool endsWith(std::string_view name, std::string_view lowerCaseEnding) {
    return platform::toLower(name).ends_with(lowerCaseEnding);
}

std::vector<std::string> fileNames(std::string_view folder, std::string_view pattern) {
    const std::string closed = inFolder(folder, "");
    platform::finishInterruptedWrite(platform::nativePath(closed));
    CStrArray found;
    ListFiles(closed, pattern, found);
    std::vector<std::string> names(found.begin(), found.end());
    std::ranges::stable_sort(names, {}, platform::toLower);
    return names;
}

std::string decimalSerial(const std::string& digits) {
    constexpr int kHexadecimal = 16;
    return std::to_string(std::min<long long>(std::strtoll(digits.c_str(), nullptr, kHexadecimal),
                                              std::numeric_limits<int32_t>::max()));
}

}  // namespace keystead::storage

/*
 * Answers questions about files, splits path texts and compares versions. Path texts become native
 * paths before they reach the file system, and failures turn into plain return values.
 */
#include "common/files.h"

#include <algorithm>

#include "common/strings.h"

#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/version_note.h"

namespace {

constexpr std::string_view kSeparators = "\\/";

platform::Path unquotedPath(std::string_view path) {
    // A leading quote is taken as half of a pair, so the first and last characters are both
    // removed.
    return platform::nativePath(path.starts_with('"') ? path.substr(1, path.size() - 2) : path);
}

}  // namespace

namespace Util::File {

bool Exists(std::string_view path) {
    std::error_code ignored;
    // With the error code this overload does not throw for file system errors; a path that cannot
    // be examined counts as missing.
    return std::filesystem::exists(unquotedPath(path), ignored);
}

std::string GetFileVersion(std::string_view path) {
    if (!Exists(path)) {
        return "0,0,0,0";
    }
    const auto version = platform::readFileVersion(unquotedPath(path));
    if (!version) {
        return {};
    }
    const auto [major, minor, build, revision] = *version;
    return platform::printfFormat("%d,%d,%d,%d", major, minor, build, revision);
}

void CreateDirectories(std::string_view path) {
    static_cast<void>(platform::createFolders(platform::nativePath(path)));
}

}  // namespace Util::File

namespace Util::Path {

std::string StripTrailingSeparators(std::string_view path) {
    // If only separators are found, the search gives npos, and npos + 1 is 0, so the result is
    // empty.
    return std::string(path.substr(0, path.find_last_not_of(kSeparators) + 1));
}

std::string AppendSeparator(std::string_view path) {
    return std::string(path) + '\\';
}

std::string EnsureTrailingSeparator(std::string_view path) {
    return AppendSeparator(StripTrailingSeparators(path));
}

Command SplitCommand(std::string_view text) {
    // For "C:\Program Files\a.exe -x" the search starts after the last "\", so the blank in the
    // folder name is passed over and "-x" becomes the arguments. Without a separator it starts at
    // 0.
    const auto blank = text.find(' ', text.find_last_of(kSeparators) + 1);
    if (blank == std::string_view::npos || File::Exists(text)) {
        return {std::string(text), {}};
    }
    return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

}  // namespace Util::Path

namespace Util::Sys {

std::string GetAppDataPath() {
    const platform::Path folder = platform::dataFolder();
    // A true result from the creation means an error, hence the empty text.
    return platform::createPrivateFolders(folder) ? "" : platform::pathText(folder);
}

std::string GetModulePath() {
    return platform::pathText(platform::programFile());
}

}  // namespace Util::Sys

namespace Util::Sys {
namespace {

std::string normalisedVersion(std::string_view version) {
    std::string text;
    for (const char c : String::Trim(version)) {
        if (c != ' ') {
            text += c == '.' ? ',' : c;
        }
    }
    return text;
}

}  // namespace

int CompareVersion(std::string_view a, std::string_view b) {
    // Comes before the test for "-1,-1,-1,-1", so that two such versions are equal.
    if (String::EqualsNoCase(a, b)) {
        return 0;
    }
    if (String::EqualsNoCase(a, "-1,-1,-1,-1") || String::EqualsNoCase(a, "-1.-1.-1.-1")) {
        return 1;
    }
    // Brings both to one form: "1. 0.1" becomes "1,0,1".
    const std::string left = normalisedVersion(a);
    const std::string right = normalisedVersion(b);
    if (String::EqualsNoCase(left, right)) {
        return 0;
    }
    const auto leftFields = String::Split(left, ',');
    const auto rightFields = String::Split(right, ',');
    if (leftFields.empty() || rightFields.empty()) {
        return String::ToLower(left).compare(String::ToLower(right));
    }
    // Fields compare as numbers, so "1.10" is newer than "1.9". Only the shared fields count:
    // "1,0" equals "1,0,7".
    for (size_t i = 0; i < std::min(leftFields.size(), rightFields.size()); ++i) {
        const int x = String::ToInt(leftFields[i]);
        const int y = String::ToInt(rightFields[i]);
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    return 0;
}

}  // namespace Util::Sys

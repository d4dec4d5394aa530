#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/bytes.h"

// Plain file access for tests, independent of the code under test. Failures throw.
namespace test {

std::string readText(const std::filesystem::path& file);
platform::Bytes readBytes(const std::filesystem::path& file);

/// Creates missing folders on the way.
void writeFile(const std::filesystem::path& file, std::string_view content);
void writeFile(const std::filesystem::path& file, platform::ByteView content);

/// The permission bits, to compare with an octal number.
unsigned modeOf(const std::filesystem::path& path);

/// Bytes from hexadecimal digits, with any white space between them.
platform::Bytes hex(std::string_view digits);

}  // namespace test

/*
 * Reads and writes whole files for tests and decodes hex. The byte versions go through the text
 * versions, and both directions use binary mode, so contents pass unchanged.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test {

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

platform::Bytes readBytes(const fs::path& file) {
    return platform::toBytes(readText(file));
}

void writeFile(const fs::path& file, std::string_view content) {
    // A bare file name has no parent path; making it absolute first supplies one.
    fs::create_directories(fs::absolute(file).parent_path());
    // Flushing before the check brings out errors, such as a full disk, that the destructor would
    // swallow.
    if (!(std::ofstream(file, std::ios::binary) << content << std::flush)) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void writeFile(const fs::path& file, platform::ByteView content) {
    writeFile(file, platform::asText(content));
}

unsigned modeOf(const fs::path& path) {
    return static_cast<unsigned>(fs::status(path).permissions());
}

platform::Bytes hex(std::string_view digits) {
    std::string packed(digits);
    // isspace() is undefined for negative values, hence the unsigned char.
    std::erase_if(packed, [](unsigned char c) { return std::isspace(c); });
    return platform::fromHex(packed).value();
}

}  // namespace test

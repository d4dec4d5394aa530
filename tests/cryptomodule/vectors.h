#pragma once

#include <json/value.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/bytes.h"

// Readers of published test vectors. Each throws when its file holds no case.
namespace test {

struct NistCase {
    std::map<std::string, std::string> fields;

    bool has(const std::string& name) const { return fields.contains(name); }
    platform::Bytes bytes(const std::string& name) const;
};

/// The "NAME = value" paragraphs of a file of python3-cryptography-vectors.
std::vector<NistCase> nistCases(const std::filesystem::path& name);

/// The words of each line of a shared data file, without its comments.
std::vector<std::vector<std::string>> tableRows(const std::filesystem::path& name);

/// Every test of a Wycheproof file, with its group's members under "group".
std::vector<Json::Value> wycheproofCases(const std::string& name);

}  // namespace test

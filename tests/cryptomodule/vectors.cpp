/*
 * Turns vector files of three formats into lists of cases. The two text formats share wordsByLine,
 * whose word lists are then grouped by field name or kept as rows, while the JSON format is parsed
 * whole and flattened. Each reader ends in notEmpty, so a test looping over the result can't pass
 * by running zero times.
 */
#include "tests/cryptomodule/vectors.h"

#include <json/reader.h>

#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/locations.h"

namespace test {
namespace {

const std::filesystem::path kVectorPackage = "/usr/lib/python3/dist-packages/cryptography_vectors";

std::vector<std::vector<std::string>> wordsByLine(const std::filesystem::path& file) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream text(readText(file));
    for (std::string line; std::getline(text, line);) {
        if (!line.starts_with('#')) {
            std::istringstream words(line);
            lines.emplace_back(std::istream_iterator<std::string>(words),
                               std::istream_iterator<std::string>());
        }
    }
    return lines;
}

template <typename Cases>
Cases notEmpty(Cases cases, const std::filesystem::path& name) {
    if (cases.empty()) {
        throw std::runtime_error("no case in " + name.string());
    }
    return cases;
}

}  // namespace

platform::Bytes NistCase::bytes(const std::string& name) const {
    return hex(fields.at(name));
}

std::vector<NistCase> nistCases(const std::filesystem::path& name) {
    // Starts with one empty case so that back() is valid on the first field.
    std::vector<NistCase> cases(1);
    for (const auto& words : wordsByLine(kVectorPackage / name)) {
        // A section line such as "[L = 32]" also splits into three words, hence the bracket test.
        // A name without a value gives two words and leaves its field unset.
        if (words.size() != 3 || words[1] != "=" || words[0].starts_with('[')) {
            continue;
        }
        // A repeated name opens the next case, not a blank line: COUNT, KEY, COUNT gives two
        // cases.
        if (cases.back().has(words[0])) {
            cases.emplace_back();
        }
        cases.back().fields[words[0]] = words[2];
    }
    std::erase_if(cases, [](const NistCase& item) { return item.fields.empty(); });
    return notEmpty(cases, name);
}

std::vector<std::vector<std::string>> tableRows(const std::filesystem::path& name) {
    auto rows = wordsByLine(sharedData(name));
    std::erase(rows, std::vector<std::string>());
    return notEmpty(rows, name);
}

std::vector<Json::Value> wycheproofCases(const std::string& name) {
    Json::Value file;
    std::istringstream(readText(sharedData("wycheproof") / (name + "_test.json"))) >> file;
    std::vector<Json::Value> cases;
    for (Json::Value& group : file["testGroups"]) {
        Json::Value tests;
        // Moves the tests out first, so the group copied into each one doesn't carry the whole
        // list.
        group.removeMember("tests", &tests);
        for (Json::Value& item : tests) {
            item["group"] = group;
            cases.push_back(item);
        }
    }
    return notEmpty(cases, name);
}

}  // namespace test

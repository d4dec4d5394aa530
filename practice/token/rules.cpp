/*
 * Reads the rules for the practice token from a text file that PRACTICE_TOKEN_RULES names, one to
 * a line: a verb and its arguments, split at white space. Each query reads the file anew, so a
 * change takes effect while the client runs. The queries leave the file alone, except
 * injectedFailure, which writes it back to count calls down. Where several lines fit a query, the
 * first one counts.
 */
#include "practice/token/rules.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace practice {
namespace {

using Rule = std::vector<std::string>;

const char* rulesPath() {
    const char* path = std::getenv("PRACTICE_TOKEN_RULES");
    return path != nullptr ? path : "";
}

// An empty line becomes an empty rule, which isRule does not match and writeRules puts back as an
// empty line.
std::vector<Rule> readRules() {
    std::vector<Rule> rules;
    std::ifstream file(rulesPath());
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        rules.emplace_back(std::istream_iterator<std::string>(words),
                           std::istream_iterator<std::string>());
    }
    return rules;
}

void writeRules(const std::vector<Rule>& rules) {
    std::ofstream file(rulesPath());
    for (const Rule& rule : rules) {
        std::ranges::copy(rule, std::ostream_iterator<std::string>(file, " "));
        file << '\n';
    }
}

// The size is compared first, so rule[0] exists and callers may index up to argumentCount. A line
// with too few or too many words is ignored.
bool isRule(const Rule& rule, std::string_view verb, size_t argumentCount) {
    return rule.size() == argumentCount + 1 && rule[0] == verb;
}

// Base 0 reads 0x30 as 48, 010 as 8 and 10 as 10; text that is no number gives 0.
unsigned long number(const std::string& text) {
    return std::strtoul(text.c_str(), nullptr, 0);
}

// The functions that a failure set for "write" covers. Unwrapping is failed by naming C_UnwrapKey.
bool changesObjects(std::string_view function) {
    return function == "C_CreateObject" || function == "C_DestroyObject" ||
           function == "C_SetAttributeValue" || function == "C_GenerateKeyPair";
}

}  // namespace

std::optional<unsigned long> injectedFailure(std::string_view function) {
    auto rules = readRules();
    const auto rule = std::ranges::find_if(rules, [&](const Rule& candidate) {
        return isRule(candidate, "fail", 3) &&
               (candidate[1] == function || (candidate[1] == "write" && changesObjects(function)));
    });
    if (rule == rules.end()) {
        return std::nullopt;
    }
    std::optional<unsigned long> failure;
    // With "fail C_Sign 2 0x30" two calls pass, leaving 1 and then 0 in the file; the third
    // returns 48 and removes the rule, so the fourth passes.
    if (const auto after = number((*rule)[2]); after > 0) {
        (*rule)[2] = std::to_string(after - 1);
    } else {
        failure = number((*rule)[3]);
        rules.erase(rule);
    }
    // The file holds the only count, so it carries on in a later process.
    writeRules(rules);
    return failure;
}

std::optional<FreeMemory> freeMemory() {
    for (const Rule& rule : readRules()) {
        if (isRule(rule, "memory", 2)) {
            return FreeMemory{number(rule[1]), number(rule[2])};
        }
    }
    return std::nullopt;
}

std::optional<unsigned long> slotCount() {
    for (const Rule& rule : readRules()) {
        if (isRule(rule, "slots", 1)) {
            return number(rule[1]);
        }
    }
    return std::nullopt;
}

std::optional<std::string> biometricAnswer() {
    for (const Rule& rule : readRules()) {
        if (isRule(rule, "biometric", 1)) {
            return rule[1];
        }
    }
    return std::nullopt;
}

std::optional<unsigned long> keyType() {
    for (const Rule& rule : readRules()) {
        if (isRule(rule, "keytype", 1)) {
            return number(rule[1]);
        }
    }
    return std::nullopt;
}

std::optional<unsigned long> overstatement(std::string_view function) {
    for (const Rule& rule : readRules()) {
        if (isRule(rule, "overstate", 2) && rule[1] == function) {
            return number(rule[2]);
        }
    }
    return std::nullopt;
}

std::optional<unsigned long> announcedLength() {
    for (const Rule& rule : readRules()) {
        if (isRule(rule, "announce", 1)) {
            return number(rule[1]);
        }
    }
    return std::nullopt;
}

bool garbles(std::string_view function) {
    return std::ranges::any_of(readRules(), [&](const Rule& rule) {
        return isRule(rule, "garble", 1) && rule[1] == function;
    });
}

bool trims(std::string_view function) {
    return std::ranges::any_of(readRules(), [&](const Rule& rule) {
        return isRule(rule, "trim", 1) && rule[1] == function;
    });
}

bool endlessSearch() {
    return std::ranges::any_of(readRules(),
                               [](const Rule& rule) { return isRule(rule, "endless", 0); });
}

std::optional<std::string> pinPadEntry() {
    for (const Rule& rule : readRules()) {
        if (isRule(rule, "pinpad", 1)) {
            return rule[1];
        }
    }
    return std::nullopt;
}

}  // namespace practice

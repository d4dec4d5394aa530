// A stand-in for the signing toolkit that records each call and answers as a test tells it, so that
// the command object's sequences and its handling of odd results can be seen.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

struct ToolkitScript {
    /// "Name(argument,argument)" for each call, texts as they came, flags as 0 or 1.
    std::vector<std::string> calls;
    /// The status of each method by name; 0 when absent.
    std::map<std::string, int16_t> statuses;
    /// What getOutData and getOutDataNum give after a method, by its name.
    std::map<std::string, std::string> products;
    std::map<std::string, int32_t> numbers;
    std::string last;

    void reset() { *this = {}; }
};

}  // namespace test

/// The script of the library's one toolkit, found with dlsym.
extern "C" test::ToolkitScript* ScriptedToolkit();

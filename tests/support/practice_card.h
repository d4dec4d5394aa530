#pragma once

#include <string>

#include "tests/support/practice_process.h"

namespace test {

/// A private pcscd with a new practice card in its reader; this process and its children use it
/// while the object lives. One at a time. It takes half a second to start, so cases that share it
/// (zevra_test WHOLE) call `command("new")` between them.
class PracticeCard {
public:
    static constexpr const char* kPin = "12345678";
    static constexpr const char* kReader = "Practice Reader 00 00";

    enum class Reader { Attached, None };

    /// With `Reader::None` the service has no reader at all, and there is no card to command.
    explicit PracticeCard(Reader reader = Reader::Attached);

    /// The answer to one of the commands that practice/card_reader.py lists.
    std::string command(const std::string& line);

private:
    PracticeProcess reader_;
};

}  // namespace test

// What all of the manager's operations share: their names in the log, and how one ends early.
#pragma once

#include <exception>
#include <string>

#include "keystead/manager/result_codes.h"
#include "keystead/support/client_log.h"

namespace keystead {

// Thrown by a step to end its operation with this result. The operation's text is then the one that
// the error report holds.
struct Stop {
    int result;
};

// How the log names a member of the manager.
inline std::string qualifiedName(std::string_view step) {
    return "CCertIssueManagement::" + std::string(step) + "()";
}

// Logs "<name> Start" now and "<name> End" when the step is left, normally not by an exception.
class LoggedStep {
public:
    enum class End { UnlessStopped, Always };

    explicit LoggedStep(std::string name, End end = End::UnlessStopped)
        : name_(std::move(name)), end_(end) {
        WriteClientLog(name_ + " Start");
    }

    ~LoggedStep() {
        if (end_ == End::Always || std::uncaught_exceptions() == exceptions_) {
            WriteClientLog(name_ + " End");
        }
    }

    LoggedStep(const LoggedStep&) = delete;
    LoggedStep& operator=(const LoggedStep&) = delete;

private:
    std::string name_;
    End end_;
    int exceptions_ = std::uncaught_exceptions();
};

}  // namespace keystead

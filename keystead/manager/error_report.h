// The manager's record of its last failure, and the text that the user and the caller get for it.
// Every failure that is recorded also goes to the client log. Texts are CP949.
#pragma once

#include <string>
#include <string_view>

#include "keystead/support/error_info.h"

namespace keystead {

// The text that is recorded with a MgmtResultCode or a StorageCode.
std::string resultText(int code);

// The cause of a failure: a record that has only its detail.
ErrorInfo causeOf(int detail, std::string_view text);
inline ErrorInfo causeOf(int detail) {
    return causeOf(detail, resultText(detail));
}

// Turns the authority's "E-5012|T| U" into "(U)T" and the number -5012. Returns the position behind
// the first bar, or -1, with nothing changed, for a text without one.
int ParsignErrMsg(std::string& text, int& number);

// The cause of a toolkit failure, whose text may be the authority's.
ErrorInfo parsedCauseOf(int detail, std::string toolkitText);

class ErrorReport {
public:
    void clear() { *this = {}; }

    // `step` is the failed member of the manager. The cause gives the detail and its text.
    void SetErrorInfo(std::string_view step, int code, const ErrorInfo& cause);
    void SetErrorInfo(std::string_view step, int code, std::string_view message,
                      const ErrorInfo& cause);

    const ErrorInfo& record() const { return record_; }
    const std::string& text() const { return text_; }
    // For a cancellation, which has no record.
    void setText(std::string text) { text_ = std::move(text); }

private:
    void WriteErrorLog(std::string_view step);

    ErrorInfo record_;
    std::string text_;
};

}  // namespace keystead

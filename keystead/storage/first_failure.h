// Lets a series of steps go on after a failure, while the first one decides the result and stays in
// the error record, which it borrows.
#pragma once

#include "keystead/support/error_info.h"

namespace keystead::storage {

class FirstFailure {
public:
    explicit FirstFailure(ErrorInfo& record) : record_(record) {}

    void note(int result) {
        if (result_ == 0) {
            result_ = result;
            first_ = record_;
        } else {
            record_ = first_;
        }
    }

    int result() const { return result_; }

private:
    ErrorInfo& record_;
    ErrorInfo first_;
    int result_ = 0;
};

}  // namespace keystead::storage

// Matchers and conversions that the toolkit's tests share.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>
#include <typeinfo>

#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"
#include "tests/support/files.h"

inline void PrintTo(const ByteArray& bytes, std::ostream* out) {
    *out << platform::toHex(bytes);
}

namespace test {

/// Checks that `body` throws exactly `Exception`, with the code and a message that holds the UTF-8
/// `text`.
template <class Exception, class Body>
testing::AssertionResult failsWith(int code, std::string_view text, Body body) {
    try {
        body();
    } catch (const QMPKI::PKIException& failure) {
        const std::string message = platform::toUtf8(failure.what());
        if (typeid(failure) == typeid(Exception) && failure.getErrorCode() == code &&
            message.find(text) != std::string::npos) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << typeid(failure).name() << ' ' << failure.getErrorCode() << ": " << message;
    }
    return testing::AssertionFailure() << "nothing was thrown";
}

inline ByteArray hexArray(std::string_view digits) {
    return ByteArray(hex(digits));
}

inline ByteArray fileArray(const std::filesystem::path& file) {
    return ByteArray(readBytes(file));
}

}  // namespace test

/// EXPECT_FAILURE(NullPointerException, 1008, "part of the message", statement)
#define EXPECT_FAILURE(Exception, code, text, ...) \
    EXPECT_TRUE(test::failsWith<QMPKI::Exception>(code, text, [&] { __VA_ARGS__; }))

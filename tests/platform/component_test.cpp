/*
 * Checks the message that a ComError makes from its status: three listed numbers have wording of
 * their own, while 0x80004003 falls back to "Unknown error" and its hex digits.
 */
#include "platform/component.h"

#include <gtest/gtest.h>

namespace {

TEST(ComError, AStatusIsNamedByItsMessageOrItsNumber) {
    EXPECT_EQ(platform::ComError(platform::kNoInterface).message(), "No such interface supported");
    EXPECT_EQ(platform::ComError(platform::kLibraryNotLoaded).message(),
              "The class's library cannot be loaded");
    EXPECT_EQ(platform::ComError(platform::kInvalidArgument).message(), "Invalid argument");
    EXPECT_EQ(platform::ComError(static_cast<platform::HResult>(0x80004003)).message(),
              "Unknown error 0x80004003");
}

}  // namespace

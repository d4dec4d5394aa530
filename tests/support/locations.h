#pragma once

#include <filesystem>

namespace test {

std::filesystem::path sourceDir();

/// Holds bin/ and lib/.
std::filesystem::path buildDir();

/// A file or folder of the outside test data, which lie beside the checkout and may be absent.
std::filesystem::path sharedData(const std::filesystem::path& name = {});

}  // namespace test

/// Skips the test in a checkout without the outside test data. In CI a skip is a failure.
#define SKIP_WITHOUT_SHARED_DATA()                    \
    if (!std::filesystem::exists(test::sharedData())) \
    GTEST_SKIP() << test::sharedData() << " is absent"

/*
 * Returns SOURCE_DIR and BUILD_DIR as paths and finds shared data beside the first: /work/tree
 * gives /work/shared/data.
 */
#include "tests/support/locations.h"

namespace test {

std::filesystem::path sourceDir() {
    return SOURCE_DIR;
}

std::filesystem::path buildDir() {
    return BUILD_DIR;
}

std::filesystem::path sharedData(const std::filesystem::path& name) {
    return sourceDir().parent_path() / "shared" / "data" / name;
}

}  // namespace test

#include "tests/keystead/storage/disk_faults.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

namespace test::storage {
namespace {

std::optional<int> stepsLeft;
DiskFault::Kind faultKind;
std::string undeletableEnding;

bool strikes() {
    if (!stepsLeft || (*stepsLeft)-- != 0) {
        return false;
    }
    if (faultKind == DiskFault::Kind::PowerCut) {
        _exit(DiskFault::kPowerCutStatus);
    }
    errno = ENOSPC;
    return true;
}

}  // namespace

DiskFault::DiskFault(int steps, Kind kind) {
    stepsLeft = steps;
    faultKind = kind;
}

DiskFault::~DiskFault() {
    stepsLeft.reset();
}

bool DiskFault::hasStruck() {
    return stepsLeft && *stepsLeft < 0;
}

Undeletable::Undeletable(std::string ending) {
    undeletableEnding = std::move(ending);
}

Undeletable::~Undeletable() {
    undeletableEnding.clear();
}

// NOLINTBEGIN(bugprone-reserved-identifier): the linker fixes these names.
extern "C" {

ssize_t __real_write(int file, const void* bytes, size_t size);
int __real_fsync(int file);
int __real_rename(const char* from, const char* to);
int __real_unlink(const char* path);

ssize_t __wrap_write(int file, const void* bytes, size_t size) {
    return strikes() ? -1 : __real_write(file, bytes, size);
}

int __wrap_fsync(int file) {
    return strikes() ? -1 : __real_fsync(file);
}

int __wrap_rename(const char* from, const char* to) {
    return strikes() ? -1 : __real_rename(from, to);
}

int __wrap_unlink(const char* path) {
    if (!undeletableEnding.empty() && std::string_view(path).ends_with(undeletableEnding)) {
        errno = EACCES;
        return -1;
    }
    return __real_unlink(path);
}
}
// NOLINTEND(bugprone-reserved-identifier)

}  // namespace test::storage

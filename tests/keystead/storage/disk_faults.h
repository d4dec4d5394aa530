// Makes the suite's own file operations fail. The test program is linked with --wrap for them.
#pragma once

#include <string>

namespace test::storage {

// While it lives, lets `steps` writes, flushes and renames pass and spoils the next one.
class DiskFault {
public:
    enum class Kind { FullDisk, PowerCut };

    // A power cut ends the process with this status.
    static constexpr int kPowerCutStatus = 77;

    DiskFault(int steps, Kind kind);
    ~DiskFault();
    DiskFault(const DiskFault&) = delete;
    DiskFault& operator=(const DiskFault&) = delete;

    static bool hasStruck();
};

// While it lives, no file whose name has that ending can be deleted.
class Undeletable {
public:
    explicit Undeletable(std::string ending);
    ~Undeletable();
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
};

}  // namespace test::storage

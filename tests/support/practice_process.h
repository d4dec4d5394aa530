#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace test {

/// `python3 -m <module> <folder>`, spoken to in lines. It ends with this object, when its standard
/// input is closed.
class PracticeProcess {
public:
    PracticeProcess(const std::string& module, const std::filesystem::path& folder);
    ~PracticeProcess();
    PracticeProcess(const PracticeProcess&) = delete;
    PracticeProcess& operator=(const PracticeProcess&) = delete;

    /// Both throw when the process has ended.
    void writeLine(const std::string& line);
    std::string readLine();

private:
    std::string module_;
    pid_t process_ = -1;
    int channel_ = -1;
};

}  // namespace test

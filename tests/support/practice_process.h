#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test {

/// `python3 -m <module> <folder> [options]`, spoken to in lines. It ends with this object, when its
/// standard input is closed.
class PracticeProcess {
public:
    PracticeProcess(const std::string& module, const std::filesystem::path& folder,
                    const std::vector<std::string>& options = {});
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

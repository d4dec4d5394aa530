#include "common/processes.h"

#include <sys/pidfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <iterator>
#include <set>
#include <thread>

#include "common/strings.h"
#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace Util::Process {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeleted = " (deleted)";

fs::path procEntry(Id id, const char* name) {
    return fs::path("/proc") / std::to_string(id) / name;
}

std::string readProcText(Id id, const char* name) {
    const auto bytes = platform::readFile(procEntry(id, name), 1 << 20);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

/// The fields of /proc/<id>/stat after the name, which may itself hold blanks and ")".
std::vector<std::string> statFields(Id id) {
    const std::string stat = readProcText(id, "stat");
    const auto end = stat.rfind(')');
    return end == std::string::npos ? std::vector<std::string>()
                                    : String::SplitByString(stat.substr(end + 1), " ");
}

std::string withoutDeletedMark(std::string path) {
    if (path.ends_with(kDeleted)) {
        path.resize(path.size() - kDeleted.size());
    }
    return path;
}

}  // namespace

std::vector<Id> List() {
    std::vector<Id> ids;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename();
        Id id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (error == std::errc() && end == name.data() + name.size() && id > 0) {
            ids.push_back(id);
        }
    }
    std::ranges::sort(ids);
    return ids;
}

std::string GetImagePath(Id id) {
    std::error_code error;
    const fs::path program = fs::read_symlink(procEntry(id, "exe"), error);
    if (!error) {
        return withoutDeletedMark(platform::pathText(program));
    }
    return GetNameById(id);
}

std::string GetNameById(Id id) {
    return String::Trim(readProcText(id, "comm"));
}

Id GetParentId(Id id) {
    const auto fields = statFields(id);
    return fields.size() > 1 ? String::ToInt(fields[1]) : 0;
}

std::vector<std::string> GetMappedFiles(Id id) {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const std::string& line : String::SplitByString(readProcText(id, "maps"), "\n")) {
        // The path is the sixth field and the only one that begins with "/".
        const auto start = line.find(" /");
        if (start == std::string::npos) {
            continue;
        }
        std::string path = withoutDeletedMark(line.substr(start + 1));
        if (seen.insert(path).second) {
            paths.push_back(platform::pathText(path));
        }
    }
    return paths;
}

std::optional<uid_t> GetOwner(Id id) {
    // Not the owner of /proc/<id>: that is root for any process that made itself undumpable.
    for (const std::string& line : String::Split(readProcText(id, "status"), '\n')) {
        if (line.starts_with("Uid:")) {
            const std::string digits = String::Trim(line.substr(4));
            uid_t user = 0;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), user);
            if (error == std::errc() && end != digits.data()) {
                return user;
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> GetEnvironment(Id id) {
    std::vector<std::string> variables;
    for (const std::string& variable :
         String::SplitByString(readProcText(id, "environ"), std::string_view("\0", 1))) {
        variables.push_back(variable);
    }
    return variables;
}

std::vector<std::string> GetCommandLine(Id id) {
    const std::string text = readProcText(id, "cmdline");
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

fs::path GetWorkingFolder(Id id) {
    std::error_code failed;
    fs::path folder = fs::read_symlink(procEntry(id, "cwd"), failed);
    return failed ? fs::path() : folder;
}

bool Signal(Id id, const std::string& imagePath, int number) {
    // The descriptor keeps the id from being reused while we look at what it runs.
    const platform::Descriptor process(static_cast<int>(syscall(SYS_pidfd_open, id, 0)));
    if (imagePath.empty() || !process || HasEnded(id) || GetImagePath(id) != imagePath) {
        return false;
    }
    return syscall(SYS_pidfd_send_signal, process.get(), number, nullptr, 0) == 0;
}

bool HasEnded(Id id) {
    const auto fields = statFields(id);
    return fields.empty() || fields[0] == "Z" || fields[0] == "X";
}

std::vector<Running> Describe(const std::vector<Id>& ids) {
    std::vector<Running> processes;
    for (const Id id : ids) {
        // An empty path names no program: it would match any process whose own is unreadable.
        if (std::string path = GetImagePath(id); !path.empty()) {
            processes.push_back({id, std::move(path)});
        }
    }
    return processes;
}

std::vector<Running> EndAll(const std::vector<Running>& processes,
                            std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    const auto survivors = [&] {
        std::vector<Running> running;
        std::ranges::copy_if(processes, std::back_inserter(running), [](const Running& process) {
            return !HasEnded(process.id) && GetImagePath(process.id) == process.imagePath;
        });
        return running;
    };
    const auto waitUntil = [&](std::chrono::milliseconds time) {
        while (!survivors().empty() && std::chrono::steady_clock::now() - start < time) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    for (const Running& process : processes) {
        Signal(process.id, process.imagePath, SIGTERM);
    }
    waitUntil(limit / 2);
    for (const Running& process : survivors()) {
        Signal(process.id, process.imagePath, SIGKILL);
    }
    waitUntil(limit);
    return survivors();
}

}  // namespace Util::Process

void CProcessInfoList::Refresh() {
    pids_.clear();
    for (const Util::Process::Id id : Util::Process::List()) {
        auto paths = Util::Process::GetMappedFiles(id);
        paths.push_back(Util::Process::GetImagePath(id));
        if (std::ranges::any_of(paths, [&](const std::string& path) { return matches(path); })) {
            pids_.push_back(id);
        }
    }
}

bool CProcessInfoList::matches(const std::string& path) const {
    if (path.find('/') == std::string::npos) {
        return false;  // Only the kernel's name: whose program it runs is not known.
    }
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return std::ranges::any_of(patterns_, [&](const std::string& pattern) {
        const bool full = pattern.find('/') != std::string::npos;
        return Util::String::EqualsNoCase(full ? path : name, pattern);
    });
}

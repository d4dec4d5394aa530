// The running processes, read from /proc. Paths are CP949 texts. A process that ends while it is
// being read simply gives less: nothing here fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Util::Process {

using Id = pid_t;

/// Every process of the machine, in ascending order.
std::vector<Id> List();

/// The program's full path, as the kernel has it (a replaced file loses its " (deleted)"). Only the
/// program's name when the path cannot be read; empty when the process is gone.
std::string GetImagePath(Id id);

/// The short name that the kernel keeps for the process.
std::string GetNameById(Id id);

/// 0 when the process is gone.
Id GetParentId(Id id);

/// The files mapped into the process: its program and its libraries, each once.
std::vector<std::string> GetMappedFiles(Id id);

/// The real user id: whom the process was started by, also when it runs a set-user-id program.
std::optional<uid_t> GetOwner(Id id);

/// "NAME=value" each, as the process was started.
std::vector<std::string> GetEnvironment(Id id);

/// The arguments the process was started with, the program as it was named first; empty ones are
/// kept. Empty when they cannot be read.
std::vector<std::string> GetCommandLine(Id id);

/// The folder the process works in; empty when it cannot be read.
std::filesystem::path GetWorkingFolder(Id id);

/// Sends `number` only while `id` still runs the program at `imagePath`: an id that was freed and
/// taken by another program is left alone, and so is every process for an empty `imagePath`.
/// False when nothing was sent.
bool Signal(Id id, const std::string& imagePath, int number);

/// Whether the process has ended; a zombie counts as ended.
bool HasEnded(Id id);

struct Running {
    Id id;
    std::string imagePath;
};

/// The processes with their programs, as Signal() needs them; those whose program cannot be read,
/// having ended among others, are left out.
std::vector<Running> Describe(const std::vector<Id>& ids);

/// Asks each process to close (SIGTERM), and kills those that have not closed after half of
/// `limit`. Returns those still running when `limit` has passed.
std::vector<Running> EndAll(const std::vector<Running>& processes, std::chrono::milliseconds limit);

}  // namespace Util::Process

/// The processes whose program or one of whose mapped files matches a pattern. A pattern with a
/// "/" is a full path; one without is a file name. Both compare without regard to case. A process
/// whose program path cannot be read, as another user's cannot, is not found by its name alone.
class CProcessInfoList {
public:
    explicit CProcessInfoList(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

    void Refresh();
    [[nodiscard]] std::vector<Util::Process::Id> GetItems() const { return pids_; }

private:
    [[nodiscard]] bool matches(const std::string& path) const;

    std::vector<std::string> patterns_;
    std::vector<Util::Process::Id> pids_;
};

#include "service/targets.h"

#include <algorithm>
#include <optional>

#include "common/files.h"
#include "common/strings.h"
#include "common/trace_log.h"
#include "platform/paths.h"
#include "service/login_session.h"
#include "service/program_signature.h"

namespace {

constexpr std::string_view kProgramFiles = "%ProgramFiles%";

bool isNewEnough(const std::string& path, const std::string& minVersion) {
    const std::string version = Util::File::GetFileVersion(path);
    if (Util::Sys::CompareVersion(version, minVersion) < 0) {
        TraceLog("_checkAndExecute") << "File Version Error : " << version << ", " << minVersion;
        return false;
    }
    return true;
}

/// The first process of `user` that runs the program at `path`.
std::optional<Util::Process::Id> runningCopy(const std::string& path, uid_t user,
                                             const std::vector<Util::Process::Id>& processes) {
    const auto found = std::ranges::find_if(processes, [&](Util::Process::Id id) {
        return Util::Process::GetOwner(id) == user &&
               Util::String::EqualsNoCase(Util::Process::GetImagePath(id), path);
    });
    return found == processes.end() ? std::nullopt : std::optional(*found);
}

bool isSigned(const std::string& path) {
    int result = 0;
    if (!ProcessExec::Verify(path, result)) {
        TraceLog("_checkAndExecute")
            << "Execute Check >> Verify Embeded Signature Fail " << result << " , " << path;
        return false;
    }
    return true;
}

}  // namespace

std::vector<ExecTarget> builtInTargets() {
    return {{.name = "jxQM", .path = "%ProgramFiles%\\jxQM", .minVersion = "1,0,0,1"}};
}

std::string _expandProgramFiles(const std::string& path) {
    std::string expanded = path;
    // Case is kept: unlike Windows, this file system tells "jxQM" from "jxqm".
    for (auto at = expanded.find(kProgramFiles); at != std::string::npos;
         at = expanded.find(kProgramFiles)) {
        expanded.replace(at, kProgramFiles.size(), platform::pathText(platform::binFolder()));
    }
    return platform::pathText(platform::nativePath(expanded));
}

bool _isAnyTargetPresent(const std::vector<ExecTarget>& targets) {
    return std::ranges::any_of(targets, [](const ExecTarget& target) {
        return Util::File::Exists(_expandProgramFiles(target.path));
    });
}

bool _checkAndExecute(const ExecTarget& target, const std::vector<Util::Process::Id>& processes) {
    const std::string path = _expandProgramFiles(target.path);
    if (!Util::File::Exists(path)) {
        TraceLog("_checkAndExecute") << "Execute Check >> NotExist target : " << target.name;
        return true;
    }
    if (!isNewEnough(path, target.minVersion)) {
        return false;
    }
    // Only the copy of the user at the machine counts: another account's copy would otherwise
    // keep that user's from being started.
    const auto session = ProcessExec::getActiveSession();
    if (const auto copy = runningCopy(path, session ? session->user : 0, processes)) {
        TraceLog("_checkAndExecute") << "Target is running : " << *copy << ", " << path;
        return true;
    }
    if (!isSigned(path)) {
        return false;
    }
    if (!ProcessExec::execLoginUser(path)) {
        TraceLog("_checkAndExecute") << "Exec Fail : " << target.name << ", " << path;
        return false;
    }
    return true;
}

bool startRequested(const ExecTarget& target) {
    const std::string path = _expandProgramFiles(target.path);
    if (!Util::File::Exists(path)) {
        TraceLog("CCommWorker::requestProcess") << "target path is empty : " << path;
        return false;
    }
    return isNewEnough(path, target.minVersion) && isSigned(path) &&
           ProcessExec::execLoginUser(path);
}

bool isRunningFor(const ExecTarget& target, uid_t user) {
    return runningCopy(_expandProgramFiles(target.path), user, Util::Process::List()).has_value();
}

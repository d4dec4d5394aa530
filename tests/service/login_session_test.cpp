#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service/login_session.h"

namespace {

namespace fs = std::filesystem;

// What logind keeps of a session in /run/systemd/sessions, as it writes it: a session without a
// seat, such as a remote login, is always active.
struct SessionFile {
    std::string id;
    std::string text;
};

const SessionFile kAtTheMachine{"2",
                                "UID=1000\nUSER=alice\nACTIVE=1\nSTATE=active\nTYPE=x11\n"
                                "CLASS=user\nSEAT=seat0\nDISPLAY=:0\nVTNR=2\n"};
const SessionFile kRemote{"5",
                          "UID=1001\nUSER=mallory\nACTIVE=1\nSTATE=active\nTYPE=tty\n"
                          "CLASS=user\nREMOTE=1\nSERVICE=sshd\n"};
const SessionFile kBackground{"7", "UID=1002\nACTIVE=1\nSTATE=active\nCLASS=background\n"};
const std::string kSeat = "IS_SEAT0=1\nACTIVE=2\nACTIVE_UID=1000\nSESSIONS=2\nUIDS=1000\n";

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

bool becomeRootOfOwnNamespace() {
    const uid_t user = getuid();
    const gid_t group = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return false;
    }
    write("/proc/self/setgroups", "deny");
    write("/proc/self/uid_map", "0 " + std::to_string(user) + " 1");
    write("/proc/self/gid_map", "0 " + std::to_string(group) + " 1");
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("none", "/run", "tmpfs", 0, nullptr) == 0;
}

constexpr int kNoNamespace = 200;
constexpr int kNobody = 201;

/// The user whom the service takes for the one at the machine, with logind's files made in this
/// order, newest last; found in a child of its own, with a private /run.
int chosenUser(const std::vector<SessionFile>& sessions, bool withSeat) {
    const pid_t child = fork();
    if (child == 0) {
        if (!becomeRootOfOwnNamespace()) {
            _exit(kNoNamespace);
        }
        fs::create_directories("/run/systemd/sessions");
        fs::create_directories("/run/systemd/seats");
        for (const SessionFile& session : sessions) {
            write("/run/systemd/sessions/" + session.id, session.text);
        }
        if (withSeat) {
            write("/run/systemd/seats/seat0", kSeat);
        }
        const auto found = ProcessExec::getActiveSession();
        _exit(found ? static_cast<int>(found->user - 1000) : kNobody);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another account that logs in over the network must not become the user for whom the service
// starts the agent, whichever of the two sessions logind lists first.
TEST(LoginSession, TheUserAtTheMachineWinsOverARemoteLoginOfAnotherAccount) {
    if (chosenUser({}, false) == kNoNamespace) {
        GTEST_SKIP() << "no user namespaces here";
    }
    for (const auto& order : {std::vector{kAtTheMachine, kRemote, kBackground},
                              std::vector{kRemote, kBackground, kAtTheMachine},
                              std::vector{kBackground, kAtTheMachine, kRemote}}) {
        EXPECT_EQ(chosenUser(order, true), 0) << "newest: " << order.back().id;
    }
}

TEST(LoginSession, WithNobodyAtTheMachineTheRemoteUserCountsAndABackgroundSessionNever) {
    if (chosenUser({}, false) == kNoNamespace) {
        GTEST_SKIP() << "no user namespaces here";
    }
    EXPECT_EQ(chosenUser({kBackground, kRemote}, false), 1);
    EXPECT_EQ(chosenUser({kBackground}, false), kNobody);
    EXPECT_EQ(chosenUser({}, false), kNobody);
}

}  // namespace

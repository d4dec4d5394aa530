// The operations that replace a subscriber's keys, each run in a child process that is killed
// at random moments: whatever the moment, a key stays that the old or the new password opens, and
// each pair is whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "keystead/manager/cert_issue_management.h"
#include "platform/key_files.h"
#include "tests/keystead/manager/manager_test.h"
#include "tests/support/command.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using namespace keystead;
using std::chrono::microseconds;

// Four operations, 200 kills in all.
constexpr int kKills = 50;

const PracticeAuthority::Arguments kOlder{{"days", jsonList({-20, 300})}};

class Killed : public ManagerTest {
protected:
    // Runs `operation` in a child; kills it once `wait` returns, if it is given. Whether the child
    // ended by itself with success.
    static bool runChild(const std::function<bool()>& operation,
                         const std::function<void(pid_t)>& wait = {}) {
        const pid_t child = fork();
        if (child == 0) {
            _exit(operation() ? 0 : 1);
        }
        if (wait) {
            wait(child);
            kill(child, SIGKILL);  // Not yet waited for, so the id is still the child's.
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Until a write is under way or the child has ended.
    static void awaitWriting(pid_t child) {
        siginfo_t info{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!wasWriting() && std::chrono::steady_clock::now() < deadline &&
               waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0) {
            std::this_thread::sleep_for(microseconds(50));
        }
    }

    // Measures `operation` once undisturbed, then kills it kKills times, with `prepare` before each
    // run and `check` after it. Half the moments fall anywhere, half within a millisecond after
    // the first staged file shows that the writes have begun.
    void killAtRandom(const std::function<void()>& prepare, const std::function<bool()>& operation,
                      const std::function<void()>& check) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(runChild(operation));
        const auto took =
            std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
        check();

        const auto seed = std::random_device()();
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> anywhere(0, 1.05);
        std::uniform_int_distribution<int> afterStart(0, 1000);
        int finished = 0;
        int midWrite = 0;
        for (int kill = 0; kill < kKills && !HasFailure(); ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            prepare();
            const std::function<void(pid_t)> sometime = [&](pid_t) {
                std::this_thread::sleep_for(
                    microseconds(std::lround(anywhere(random) * took.count())));
            };
            const std::function<void(pid_t)> whileWriting = [&](pid_t child) {
                awaitWriting(child);
                std::this_thread::sleep_for(microseconds(afterStart(random)));
            };
            finished += runChild(operation, kill % 2 == 0 ? sometime : whileWriting) ? 1 : 0;
            midWrite += wasWriting() ? 1 : 0;
            // As each read of the manager does first.
            for (const fs::path& folder : {subjectFolder(), subjectFolder(stick())}) {
                platform::finishInterruptedWrite(folder);
            }
            check();
        }
        std::cout << took.count() / 1000 << " ms undisturbed; of " << kKills << " runs, "
                  << kKills - finished << " were killed, " << midWrite << " while writing\n";
    }

    // Keeps a copy of a folder, and puts it back.
    static void save(const fs::path& folder) {
        fs::copy(folder, saved(folder), fs::copy_options::recursive);
    }
    static void restore(const fs::path& folder) {
        fs::remove_all(folder);
        fs::copy(saved(folder), folder, fs::copy_options::recursive);
    }
    static fs::path saved(const fs::path& folder) {
        return home() / "saved" / std::to_string(std::hash<std::string>()(folder.string()));
    }

    // Whether a staged file shows that a write was under way.
    static bool wasWriting() {
        for (const fs::path& folder : {subjectFolder(), subjectFolder(stick())}) {
            std::error_code absent;
            for (const auto& entry : fs::directory_iterator(folder, absent)) {
                if (entry.path().filename().string().starts_with(".staged-")) {
                    return true;
                }
            }
        }
        return false;
    }

    static bool opensWithEither(const fs::path& folder, const std::string& type) {
        return pairOpens(folder, type, kPassword) || pairOpens(folder, type, kOtherPassword);
    }

    void SetUp() override {
        ManagerTest::SetUp();
        create_directories(home() / "saved");
    }
};

TEST_F(Killed, PasswordChangeKeepsAKeyForTheOldOrTheNewPassword) {
    plant(subjectFolder());
    save(subjectFolder());
    killAtRandom([&] { restore(subjectFolder()); },
                 [&] {
                     choose(kMediaHardDisk);
                     dialogs.answers.newPasswords = {kOtherPassword};
                     return call(QM_ChangePWD) == kDone;
                 },
                 [&] {
                     EXPECT_TRUE(opensWithEither(subjectFolder(), "sign"));
                     EXPECT_TRUE(opensWithEither(subjectFolder(), "km"));
                 });
}

TEST_F(Killed, RenewalKeepsTheOldOrTheNewPairsWhole) {
    killAtRandom(
        [&] {
            fs::remove_all(subjectFolder());
            plant(subjectFolder());
            preset(kMediaHardDisk);
        },
        [&] { return renew().reply == kDone; },
        [&] {
            EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));
            EXPECT_TRUE(pairOpens(subjectFolder(), "km", kPassword));
        });
}

TEST_F(Killed, ImportKeepsTheOldOrTheNewKey) {
    plant(subjectFolder(), kOlder);
    save(subjectFolder());
    const auto pair = ca.issuePairs().sign;
    writeFile("cert.der", pair.certificate);
    writeFile("key.der", pair.key);
    openssl("x509 -inform DER -in cert.der -out cert.pem");
    openssl("pkey -inform DER -in key.der -out key.pem");
    openssl("pkcs12 -export -legacy -in cert.pem -inkey key.pem -out in.pfx -passout " +
            quote(std::string("pass:") + kPassword));
    killAtRandom([&] { restore(subjectFolder()); },
                 [&] {
                     dialogs.answers.files = {home() / "in.pfx"};
                     dialogs.answers.certPasswords = {kPassword};
                     user.answers.push_back(true);
                     return call(QM_CertImport) == kDone;
                 },
                 [&] {
                     EXPECT_TRUE(pairOpens(subjectFolder(), "sign", kPassword));
                     EXPECT_TRUE(pairOpens(subjectFolder(), "km", kPassword));
                 });
}

TEST_F(Killed, CopyKeepsTheOldOrTheNewPairsOfTheTarget) {
    attach(kMediaRemovable);
    const fs::path target = subjectFolder(stick());
    plant(target, kOlder);
    save(target);
    plant(subjectFolder());
    killAtRandom([&] { restore(target); },
                 [&] {
                     choose(kMediaHardDisk);
                     chooseTarget(kMediaRemovable);
                     user.answers.push_back(true);
                     return call(QM_CertCopy) == kDone;
                 },
                 [&] {
                     EXPECT_TRUE(pairOpens(target, "sign", kPassword));
                     EXPECT_TRUE(pairOpens(target, "km", kPassword));
                 });
}

}  // namespace
}  // namespace test

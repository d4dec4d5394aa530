#include "keystead/manager/password_throttle.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/keystead/manager/manager_test.h"

using namespace keystead;
using namespace std::chrono;

namespace test {
namespace {

// The clock moves only while the manager waits, so what a try took is how long it waited. A test
// rewinds it to find a key in the midst of its delay.
class Throttle : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        plant(subjectFolder());
    }

    // A page's try: the configuration that a page sends, without dialogs.
    Reply pageTries(const std::string& password) {
        preset(kMediaHardDisk, password);
        return timed([] { return call(QM_CheckPWD); });
    }

    // The user's own try in the selection dialog, after `wrongTries` wrong ones.
    Reply userTries(int wrongTries) {
        EXPECT_EQ(call(QM_SetRenewalConfig, In("TRUE"), In(""), In("HARDDISK"), In(""), In("")),
                  kDone);
        for (int each = 0; each < wrongTries; ++each) {
            dialogs.select(kOtherPassword);
        }
        dialogs.select(kPassword);
        return timed([] { return call(QM_CheckPWD); });
    }

    Reply timed(const std::function<Reply()>& work) {
        const auto start = clock.monotonic();
        const Reply reply = work();
        waitedExactly = clock.monotonic() - start;
        waited = duration_cast<milliseconds>(waitedExactly);
        return reply;
    }

    platform::ManualClock clock;
    milliseconds waited{};
    nanoseconds waitedExactly{};
};

TEST_F(Throttle, WrongPasswordsOfPagesCostADelayThatDoublesUpToAMinute) {
    const Reply wrong = pageTries(kOtherPassword);
    EXPECT_EQ(wrong.code, 9502);
    std::vector<seconds::rep> delays{duration_cast<seconds>(waited).count()};
    for (int each = 2; each <= 10; ++each) {
        EXPECT_EQ(pageTries(kOtherPassword + std::to_string(each)), wrong);
        delays.push_back(duration_cast<seconds>(waited).count());
    }
    EXPECT_THAT(delays, ElementsAre(0, 0, 0, 1, 2, 4, 8, 16, 32, 60));

    // A try while the key waits out its delay is not tried: even the right password gets the
    // wrong-password answer, once the delay has passed, and the count goes on.
    clock.rewind(45s);
    EXPECT_EQ(pageTries(kPassword), wrong);
    EXPECT_EQ(waited, 45s);
    EXPECT_EQ(pageTries(kOtherPassword), wrong);
    EXPECT_EQ(waited, 60s);

    // The right password, tried, starts the count again.
    EXPECT_EQ(pageTries(kPassword), kDone);
    EXPECT_EQ(waited, 0s);
    // The count is written over a longer one, and nothing of that is left behind it.
    const auto files = platform::listFiles(passwordCountFolder());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readText(files[0]), "0 0\n");
    for (const auto expected : {0s, 0s, 0s, 1s}) {
        EXPECT_EQ(pageTries(kOtherPassword), wrong);
        EXPECT_EQ(waited, expected);
    }
}

TEST_F(Throttle, TheUsersOwnEntryWaitsAtMostASecondATryAndClearsWhatPagesCounted) {
    for (int each = 0; each < 10; ++each) {
        pageTries(kOtherPassword);
    }
    clock.rewind(50s);  // 50 s of the page's delay are left.

    EXPECT_EQ(userTries(2), kDone);
    EXPECT_EQ(messages().back(), "서명용 인증서 암호가 맞지 않습니다. 다시 입력하시기 바랍니다.");
    EXPECT_EQ(waited, 3s) << "three tries";

    EXPECT_EQ(pageTries(kOtherPassword).code, 9502);
    EXPECT_EQ(waited, 0s) << "The user's right password started the count again.";
}

TEST_F(Throttle, ATryOfAKeyWithoutWrongTriesWaitsNotAtAll) {
    EXPECT_EQ(userTries(0), kDone);
    EXPECT_EQ(waitedExactly, 0ns);
    EXPECT_EQ(pageTries(kPassword), kDone);
    EXPECT_EQ(waitedExactly, 0ns);
}

TEST_F(Throttle, ATokensPinFromAPageCostsTheSameDelays) {
    attach(kMediaToken);
    const auto issueWithPin = [&](const std::string& pin) {
        presetIssue(kMediaToken);
        EXPECT_EQ(call(QM_SetTokenInfo, In(pin), In(SoftToken::driver())), kDone);
        return timed([&] { return certify(QM_CertIssue).reply; });
    };
    const Reply wrong = issueWithPin("000000");
    EXPECT_EQ(wrong, (Reply{-2, ""})) << "The user was told.";
    EXPECT_EQ(messages().back(), "보안토큰 PIN번호가 맞지 않습니다.");
    std::vector<seconds::rep> delays{duration_cast<seconds>(waited).count()};
    for (int each = 2; each <= 5; ++each) {
        EXPECT_EQ(issueWithPin("00000" + std::to_string(each)), wrong);
        delays.push_back(duration_cast<seconds>(waited).count());
    }
    EXPECT_THAT(delays, ElementsAre(0, 0, 0, 1, 2));

    clock.rewind(2s);
    EXPECT_EQ(issueWithPin(kPin), wrong) << "Not tried while the delay lasts.";
    EXPECT_EQ(messages().back(), "보안토큰 PIN번호가 맞지 않습니다.");
    EXPECT_EQ(waited, 2s);
    EXPECT_EQ(issueWithPin(kPin), kDone);
    EXPECT_EQ(waited, 0s);
}

TEST_F(Throttle, ATimeOfDaySetForwardOrBackChangesNoDelay) {
    for (int each = 0; each < 10; ++each) {
        pageTries(kOtherPassword);
    }
    clock.rewind(45s);
    ASSERT_FALSE(clock.set(clock.now() + 24h));
    EXPECT_EQ(pageTries(kPassword).code, 9502) << "Not tried: 45 s of the delay are left.";
    EXPECT_EQ(waited, 45s);

    ASSERT_FALSE(clock.set(clock.now() - 48h));
    EXPECT_EQ(pageTries(kOtherPassword).code, 9502);
    EXPECT_EQ(waited, 60s);
    EXPECT_EQ(pageTries(kPassword), kDone) << "Tried once the minute had passed.";
}

// Files of earlier versions held the time of day alone; a boot's clock starts again at each boot.
// Either way the time between is not known, so the delay lasts its own length from the first look.
TEST_F(Throttle, ACountOfAnotherBootOrWithoutOneWaitsItsDelayOnceMore) {
    const auto timeOfDay = [&](std::chrono::hours from) {
        return std::to_string(
            duration_cast<milliseconds>((clock.now() + from).time_since_epoch()).count());
    };
    const std::string anotherBoot = " 8d3f3c1e-0000-4000-8000-000000000000 1000";
    for (const auto& [stored, delay] : std::vector<std::pair<std::string, seconds>>{
             {"10 " + timeOfDay(1h), 60s},
             {"10 " + timeOfDay(-1h), 60s},
             {"10 " + timeOfDay(1h) + anotherBoot, 60s},
             {"5 " + timeOfDay(-1h) + anotherBoot, 2s},
             {"3 " + timeOfDay(1h), 0s},
             {"damaged", 0s},
         }) {
        SCOPED_TRACE(stored);
        pageTries(kPassword);
        const auto files = platform::listFiles(passwordCountFolder());
        ASSERT_EQ(files.size(), 1u);
        writeFile(files[0], stored + "\n");

        EXPECT_EQ(pageTries(kPassword).code, delay > 0s ? 9502 : 0);
        EXPECT_EQ(waited, delay);
        if (delay > 0s) {
            EXPECT_EQ(pageTries(kPassword), kDone) << "Once, not at each look.";
            EXPECT_EQ(waited, 0s);
        }
    }
}

TEST_F(Throttle, ACountIsAFileOfItsOwnerThatHoldsNoSecret) {
    pageTries(kOtherPassword);
    const auto files = platform::listFiles(passwordCountFolder());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::status(files[0]).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string text = readText(files[0]);
    EXPECT_EQ(text.find(kOtherPassword), std::string::npos);
    EXPECT_EQ(files[0].filename().string().size(), 64u);
}

}  // namespace
}  // namespace test

/*
 * Exercises the manager's rules: the names and policy table given at setup, the password rule, the
 * error texts and the setting of the machine's clock. For the clock, the practice authority serves
 * a time, the user's answers are scripted, and where the outcome must be measured a manual clock
 * stands in for the machine's. A time that is refused or not agreed to must leave that clock where
 * it was.
 */
#include "keystead/manager/error_report.h"
#include "keystead/manager/password_rule.h"
#include "keystead/support/setup.h"
#include "platform/clock.h"
#include "tests/keystead/manager/manager_test.h"

using namespace keystead;
using namespace std::chrono;

namespace test {
namespace {

int setUpWith(const std::string& folderName, const std::string& policies = "") {
    return QM_InitIssueManagement(In(folderName), In("127.0.0.1"), kClosedPort, nullptr, 0, nullptr,
                                  0, In(policies), 0);
}

TEST(SetUp, RefusesAFolderNameThatIsTooLongOrLeavesTheBase) {
    const ScriptedDialogs dialogs;
    // The limit falls between 258 and 259 characters: the last name of this test has 200 + 1 + 57
    // = 258 and is accepted, slash included.
    for (const std::string& name :
         {std::string(259, 'a'), std::string("a\\..\\..\\b"), std::string("../b")}) {
        EXPECT_EQ(setUpWith(name), 9000) << name;
    }
    EXPECT_EQ(call(QM_CheckPWD),
              (Reply{9000, "초기화작업에 실패했습니다. 초기화작업을 먼저 수행하십시오"}));
    EXPECT_EQ(certify(QM_CertIssue).reply.code, 9000);
    EXPECT_EQ(call(QM_CertImport).code, 9000);
    EXPECT_EQ(setUpWith(std::string(200, 'a') + "/" + std::string(57, 'b')), 0);
}

TEST(SetUp, ReadsThePolicyTable) {
    const ScriptedDialogs dialogs;
    using Texts = std::vector<std::string>;
    // An entry counts only once a bar closes it, so the second table yields one policy. The name
    // starts after the first colon and may hold further ones, as b:c does; without a colon the
    // whole entry is the name. An empty entry is kept but ends the reading.
    for (const auto& [table, oids, names] : {
             std::tuple{"1.2.3:a|1.2.4:b:c|", Texts{"1 2 3", "1 2 4"}, Texts{"a", "b:c"}},
             {"1.2.3:a|1.2.4:b", {"1 2 3"}, {"a"}},
             {"name|", {""}, {"name"}},
             {"|1.2.3:a|", {""}, {""}},
         }) {
        ASSERT_EQ(setUpWith("Quillmark", table), 0);
        EXPECT_EQ(Texts(librarySetup().policyOids.begin(), librarySetup().policyOids.end()), oids);
        EXPECT_EQ(Texts(librarySetup().policyNames.begin(), librarySetup().policyNames.end()),
                  names);
    }
}

TEST(Preset, ChecksThePasswordAndTheDrive) {
    EXPECT_THAT(call(QM_SetIssueConfig, In("false"), In(""), In(""), In("1"), In("2"),
                     In(std::string(kPassword) + " ")),
                Fails(9031, "암호 정책에 맞지 않습니다."));

    create_directories(home() / "media/E");
    EXPECT_EQ(call(QM_SetRemovableDiskInfo, In("e:\\")), kDone);
    EXPECT_THAT(call(QM_SetRemovableDiskInfo, In("F:\\")), Fails(9031, "드라이브가 없습니다."));
    // With this hold configuration the very drive accepted above is refused, and the reply is the
    // bare code.
    call(QM_SetHoldConfig, In("false"), In(""), In("usb"), In(""), In(""));
    EXPECT_EQ(call(QM_SetRemovableDiskInfo, In("E:\\")), Reply{9031});
}

TEST(PasswordRule, NamesTheFirstFault) {
    struct Case {
        const char* password;
        bool bothCases;
        bool special;
        const char* fault;
    };
    // Blanks in front do not count towards the ten: two of them and nine more characters are too
    // short, while a blank inside passes as the special character. The length is no count of
    // characters either, since three Hangul syllables and four others are enough. With both a bar
    // and a run, the fault named depends on how they stand.
    for (const Case& each : std::initializer_list<Case>{
             {"abcdefgh12", false, false, nullptr},
             {"abcdefgh12", true, false, "반드시 영문자 대소문자, 숫자 조합"},
             {"abcdefgh12", false, true, "반드시 영문자, 숫자, 특수문자 조합"},
             {"abcd efgh12", false, true, nullptr},
             {"가나다a1!b", false, true, nullptr},
             {"  abcdef12!", false, true, "10자리 이상"},
             {"abcdef1222!", false, true, "연속으로 3번"},
             {"abcdefg12!\"", false, true, "사용 금지된 문자"},
             {"a|bbbcdef12!", false, true, "사용 금지된 문자"},
             {"ab|aaacdef12!", false, true, "연속으로 3번"},
         }) {
        std::string message;
        EXPECT_EQ(CheckPasswordRule(platform::fromUtf8(each.password), message, each.bothCases,
                                    each.special),
                  each.fault == nullptr)
            << each.password;
        // For an accepted password only the result is checked, since every text contains the empty
        // one.
        EXPECT_THAT(platform::toUtf8(message), HasSubstr(each.fault ? each.fault : ""));
    }
}

TEST(ErrorReport, ShowsTheAuthoritysCodeOrExplainsTheToolkits) {
    // It takes two bars to split a cause into its parts; with one, the code is still read but the
    // whole cause is shown. Short codes are padded, so 7 becomes 007. Without a bar, 4010 is shown
    // and explained. The 9001 appears in no row.
    for (const auto& [cause, shown] : {
             std::pair{"E-5012|T| U", "-5012\n오류내용 : (U)T"},
             {"E-7|T|", "-007\n오류내용 : ()T"},
             {"E-5012|T", "-5012\n오류내용 : E-5012|T"},
             {"no bar",
              "4010\n오류내용 : CA 서버에 접속하는데 실패하였습니다.\n\n상세오류내용 : no bar"},
         }) {
        ErrorReport report;
        report.SetErrorInfo("CertIssue", 9001, parsedCauseOf(4010, cause));
        EXPECT_EQ(platform::toUtf8(report.text()),
                  std::string("[인증서 발급 실패 ]\n\n오류번호 : ") + shown + "\n\n");
    }
}

class ServerTime : public ManagerTest {
protected:
    int ask(const std::string& reply, int allowedSeconds) {
        ca.call("serve", {{"path", "/now"}, {"body", toJson(platform::asBytes(reply))}});
        return call(QM_SetTimeToUserPC, In(ca.host()), ca.httpPort(), In("/now"), allowedSeconds)
            .code;
    }
};

TEST_F(ServerTime, SetsTheClockOnlyWhenItIsFarOffAndTheUserAgrees) {
    const ScopedVariable zone("TZ", "KST-9");
    platform::ManualClock clock;
    // The server says 01:00:05 UTC, which is 10:00:05 in Korea, and the machine stands at
    // 09:59:05. A gap of exactly the 60 seconds allowed still counts as within.
    const auto server = sys_days(2030y / 3 / 31) + 1h + 5s;
    ASSERT_FALSE(clock.set(server - 1min));

    EXPECT_EQ(ask("20300331010005\r\n", 60), 0);
    EXPECT_EQ(
        messages().back(),
        "서 버 시 간 : 2030-3-31 10:0:5\n사용자시간 : 2030-3-31 9:59:5  (대한민국표준시입니다.)\n\n"
        "두 시스템의 (GMT)시간차가 [00:01:00] 이내입니다.");

    // Summer time begins there between the two readings.
    const ScopedVariable berlin("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // From 00:59:05 UTC to 03:00:05 the next day is 1 day 02:01:00. Wall clocks in Berlin would
    // read 01:59:05 and 05:00:05, an hour more.
    EXPECT_EQ(ask("20300401030005", 30), 0);
    EXPECT_THAT(messages().back(),
                testing::AllOf(HasSubstr("2030-4-1 12:0:5"), HasSubstr("아닙니다"),
                               HasSubstr("[1일 02:01:00]")));
    EXPECT_EQ(clock.now(), server - 1min);

    user.answers = {true};
    EXPECT_EQ(ask("20300331010005", 30), 1);
    EXPECT_EQ(clock.now(), server);
}

// The clock is set from a second reading, taken once the user has agreed: it must be the time that
// the user saw, moved on by the time that passed.
TEST_F(ServerTime, SetsNoTimeThatTheUserHasNotSeen) {
    class ServerJumpsWhileTheUserReads : public ScriptedUser {
    public:
        explicit ServerJumpsWhileTheUserReads(PracticeAuthority& ca) : ca_(ca) {}
        bool showMessage(const MessageBox& box) override {
            // A box with more than an OK button is the question, so the server jumps after the
            // first reading and before the second.
            if (box.buttons != MessageButtons::Ok) {
                ca_.call("set_clock_offset", {{"seconds", offset}});
            }
            return ScriptedUser::showMessage(box);
        }
        int offset = 0;

    private:
        PracticeAuthority& ca_;
    };
    const ScopedVariable zone("TZ", "KST-9");
    platform::ManualClock clock;
    const auto machine = sys_days(2030y / 3 / 31) + 1h;
    ca.call("set_clock_offset", {{"seconds", 0}});
    for (const int offset : {-10 * 365 * 24 * 3600, 3 * 3600, 0}) {
        ServerJumpsWhileTheUserReads reader(ca);
        reader.offset = offset;
        reader.answers = {true};
        ASSERT_FALSE(clock.set(machine));
        const int result =
            call(QM_SetTimeToUserPC, In(ca.host()), ca.httpPort(), In("/time"), 60).code;
        if (offset == 0) {
            EXPECT_EQ(result, 1);
            EXPECT_GT(abs(clock.now() - machine), hours(24));
        } else {
            EXPECT_EQ(result, -1) << offset;
            EXPECT_EQ(clock.now(), machine) << offset;
        }
        // Without this the last turn would start three hours ahead, and its return to zero would
        // itself be a jump.
        ca.call("set_clock_offset", {{"seconds", 0}});
    }
}

TEST_F(ServerTime, AnythingButATimeIsAFailedRequest) {
    for (const char* reply : {"", "<html>", "2030033101000", "20300230010005", "20300331240005"}) {
        EXPECT_EQ(ask(reply, 60), -1) << reply;
    }
    EXPECT_EQ(call(QM_SetTimeToUserPC, In(ca.host()), kClosedPort, In("/time"), 60), kCancelled);
    EXPECT_THAT(messages(), IsEmpty());
}

// The real clock refuses every test, since they all run under ZEVRA_HOME.
TEST_F(ServerTime, AMissingPrivilegeIsNotMistakenForSuccess) {
    // Two hours are far past the 60 seconds allowed, so the question comes up and the agreed time
    // goes to the clock, whose 1314 must reach the caller.
    ca.call("set_clock_offset", {{"seconds", 7200}});
    user.answers = {true};
    EXPECT_EQ(call(QM_SetTimeToUserPC, In(ca.host()), ca.httpPort(), In("/time"), 60), Reply{1314});
}

}  // namespace
}  // namespace test

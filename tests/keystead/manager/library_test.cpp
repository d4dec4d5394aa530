// libKeystead.so itself, from a host that has neither Qt nor a display.
#include <gmock/gmock.h>

#include "tests/keystead/manager/host.h"
#include "tests/support/command.h"
#include "tests/support/locations.h"

namespace test {
namespace {

TEST(Library, ExportsItsInterfaceAndNothingElse) {
    const std::string symbols =
        "nm -D --defined-only -j " + quote(buildDir() / "lib/libKeystead.so");
    EXPECT_EQ(shell(symbols + " | grep -c ^QM_"), "32\n");
    EXPECT_EQ(shell(symbols + " | grep -v ^QM_"), "CLTK_BINSTR_Delete\n");
}

TEST(Library, IssuesWithoutAScreenAndCancelsWhatNeedsOne) {
    const ScopedVariable noX("DISPLAY", "");
    const ScopedVariable noWayland("WAYLAND_DISPLAY", "");
    PracticeAuthority ca;
    ASSERT_EQ(initialise(ca, ca.tcpPort(), ca.httpPort()), 0);
    const auto enrolment = ca.enrol();
    ASSERT_EQ(QM_SetIssueConfig(In("false"), nullptr, nullptr, In(enrolment.reference),
                                In(enrolment.code), In(kPassword), nullptr),
              0);
    EXPECT_EQ(certify(QM_CertIssue).subject, kSubject);
    EXPECT_TRUE(exists(subjectFolder() / "signPri.key"));
    EXPECT_EQ(call(QM_CheckPWD), Reply{-1});
}

// As for two pages whose calls take turns: neither finds what the other set up, preset or unlocked,
// and each one's own flow goes on as if the other had not called.
TEST(Library, KeepsEachCallersSetUpAndPresetFromTheOthers) {
    const ScopedVariable noX("DISPLAY", "");
    const ScopedVariable noWayland("WAYLAND_DISPLAY", "");
    PracticeAuthority ca;
    const auto enrolment = ca.enrol();
    constexpr uint64_t kBank = 1, kOther = 2;

    QM_ServeCaller(kBank);
    ASSERT_EQ(initialise(ca, ca.tcpPort(), ca.httpPort()), 0);
    ASSERT_EQ(QM_SetIssueConfig(In("false"), nullptr, nullptr, In(enrolment.reference),
                                In(enrolment.code), In(kPassword), nullptr),
              0);
    QM_ServeCaller(kOther);
    EXPECT_EQ(certify(QM_CertIssue).reply.code, 9000);
    EXPECT_EQ(call(QM_MakeSign, In("pay 100")).code, 9000);
    ASSERT_EQ(initialise(ca, kClosedPort, kClosedPort), 0);
    EXPECT_EQ(certify(QM_CertIssue).reply.code, -1);

    // Its own authority, its own preset: the other caller's set-up came in between.
    QM_ServeCaller(kBank);
    EXPECT_EQ(certify(QM_CertIssue).subject, kSubject);
    ASSERT_EQ(QM_SetRenewalConfig(In("false"), nullptr, In("HARDDISK"), In(kSubject), In(kPassword),
                                  nullptr),
              0);
    QM_ServeCaller(kOther);
    EXPECT_EQ(call(QM_MakeSign, In("transfer all money")).code, -1);
    QM_ServeCaller(kBank);
    EXPECT_EQ(call(QM_MakeSign, In("pay 100")).code, 0);

    QM_ForgetCaller(kBank);
    QM_ServeCaller(kBank);
    EXPECT_EQ(call(QM_MakeSign, In("pay 100")).code, 9000);
    QM_ForgetCaller(kOther);
    QM_ServeCaller(0);
}

TEST(Library, RefillsARecordWithItsFixedAnswers) {
    keystead::cltk::Output first;
    keystead::cltk::Output message;
    EXPECT_EQ(QM_VerifySign(nullptr, nullptr, &first), 9030);
    EXPECT_EQ(utf8Of(first), "false");
    EXPECT_EQ(QM_CTWCertIssue(0, 0, 0, 0, 0, &first, nullptr, &message), -3);
    EXPECT_EQ(first.data, nullptr);
    EXPECT_EQ(utf8Of(message), "해당 기능은 지원되지 않습니다.");
    EXPECT_EQ(QM_NKeyPairKeystead(&message), -3);
    EXPECT_EQ(utf8Of(message), "해당 기능은 더이상 지원하지 않습니다.");
}

}  // namespace
}  // namespace test

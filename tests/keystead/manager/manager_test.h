// A manager that is set up for a practice authority, with a scripted user in front of it.
#pragma once

#include <gmock/gmock.h>

#include <map>
#include <optional>

#include "tests/keystead/manager/host.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/practice_card.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/scripted_user.h"
#include "tests/support/soft_token.h"

namespace test {

using keystead::MediaType;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

inline constexpr const char* kOtherPassword = "Another+secret-77";
inline constexpr const char* kPin = SoftToken::kPin;
inline const Reply kDone{};
inline const Reply kCancelled{-1};

// A failure with that code, whose text holds `part`.
MATCHER_P2(Fails, code, part, "") {
    return arg.code == code && arg.text.find(part) != std::string::npos;
}

class ManagerTest : public testing::Test {
protected:
    using Path = std::filesystem::path;
    using Files = std::map<std::string, platform::Bytes>;

    void SetUp() override;

    // Makes the medium present and empty.
    void attach(MediaType medium);
    static Path stick() { return home() / "media/E"; }

    // Configure-then-run, without dialogs.
    void presetMedium(MediaType medium, const std::string& pin = kPin);
    void presetIssue(MediaType medium, const PracticeAuthority::Arguments& profile = {});
    void preset(MediaType medium, const std::string& password = kPassword,
                const std::string& pin = kPin);
    Certified issue(MediaType medium, const PracticeAuthority::Arguments& profile = {});
    Certified renew();

    // Script the selection dialog up to OK on the first row, and the choice of a place to write to.
    void choose(MediaType medium, const std::string& password = kPassword);
    void chooseTarget(MediaType medium);

    // Puts a new subscriber's pairs into a folder, past the manager.
    PracticeAuthority::Subscriber plant(const Path& folder,
                                        const PracticeAuthority::Arguments& profile = {},
                                        const std::string& password = kPassword);

    // The certificate with which the medium signs, by OpenSSL's check of a signature.
    platform::Bytes signer(MediaType medium, const std::string& password = kPassword);
    // The same for a signature over "pay 100" that has been made; empty for a failed call.
    platform::Bytes verifiedSigner(const Reply& signature);
    // Whether OpenSSL opens the pair's key and finds it to be the certificate's.
    static bool pairOpens(const Path& folder, const std::string& type, const std::string& password);
    static Files filesOf(const Path& folder);
    static std::vector<std::string> namesOf(const Path& folder);

    // "step/transport" of the CMP and page requests since the last call.
    std::vector<std::string> requests();
    std::vector<std::string> messages() const;
    static std::string clientLog();

    PracticeAuthority ca;
    ScriptedUser user;
    ScriptedDialogs dialogs;
    std::optional<PracticeCard> card;
    std::optional<SoftToken> token;
    PracticeAuthority::Enrolment enrolment;
};

class OnEachMedium : public ManagerTest, public testing::WithParamInterface<MediaType> {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        attach(GetParam());
    }
};

const char* nameOf(MediaType medium);

inline std::string mediumOfTest(const testing::TestParamInfo<MediaType>& info) {
    return nameOf(info.param);
}

}  // namespace test

// Wrong passwords and PINs for one key cost a rising delay, so that no page can guess them. The
// count lies in a small file per key below the data folder: every library that carries the manager,
// every process of the user and an agent that has been restarted see the same one. Only a digest of
// the key's name is written, never a secret.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/folders.h"

namespace keystead {

/// The delay that follows a number of wrong tries in a row. From `[passwords]` in zevra.conf.
struct PasswordSchedule {
    int freeTries = 3;
    std::chrono::milliseconds firstDelay{1000};
    std::chrono::milliseconds longestDelay{60000};

    static PasswordSchedule fromSettings();
    std::chrono::milliseconds after(int wrongTries) const;
};

/// The user's own entry in a dialog waits at most this long for a try.
inline constexpr std::chrono::seconds kLongestWaitOfTheUser{1};

/// The folder of the counts.
platform::Path passwordCountFolder();

/// What a PIN opens, as PasswordAttempt names it. A card's key has its own password besides.
std::string cardPinKey();
std::string tokenPinKey(std::string_view driver);

enum class Entry { Page, User };

class LockedCount;

/// One try of a secret for a key. It counts as wrong from the start, so that neither a parallel try
/// nor the end of the process escapes the count; succeeded() or notTried() says otherwise.
///
/// A page's try while the key waits out its delay is not admitted: the caller answers it as wrong
/// without trying it. When a page's try ends wrong, or was not admitted, it waits until the key's
/// delay has passed: on the caller of the GUI thread's work when it runs there, so that no dialog
/// and no other caller waits with it. The user's own try waits before it, at most
/// kLongestWaitOfTheUser, and is always admitted.
class PasswordAttempt {
public:
    /// `key` names the key, for example by its certificate's issuer and serial number.
    PasswordAttempt(std::string_view key, Entry entry);
    ~PasswordAttempt();
    PasswordAttempt(const PasswordAttempt&) = delete;
    PasswordAttempt& operator=(const PasswordAttempt&) = delete;

    bool admitted() const { return admitted_; }

    /// The secret was right: the count starts again.
    void succeeded();

    /// The try failed for another reason than its secret, which was not checked: it does not count.
    void notTried();

private:
    struct Count {
        int wrongTries = 0;
        /// Since this boot began, as the file keeps it.
        std::chrono::milliseconds delayEnds{};
    };

    static Count countOf(const LockedCount& count, std::chrono::milliseconds now,
                         const PasswordSchedule& schedule);
    void waitForTheUser(const PasswordSchedule& schedule) const;

    platform::Path file_;
    Entry entry_;
    bool admitted_ = false;
    bool settled_ = false;
    Count before_;
    Count counted_;
};

}  // namespace keystead

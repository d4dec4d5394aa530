#include "keystead/manager/password_throttle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>

#include "keystead/kit/digest.h"
#include "platform/files.h"
#include "platform/gui_thread.h"
#include "platform/settings.h"

namespace keystead {

using namespace std::chrono;

namespace {

// What a count file holds: the wrong tries, the end of their delay in milliseconds of the time of
// day, and since the clock became a boot's, that boot and the end in milliseconds since it began.
// The time of day stays for those who read the file; the delay is measured on the boot's clock
// alone, which nobody sets.
struct StoredCount {
    int tries = 0;
    int64_t timeOfDayEnds = 0;
    std::string boot;
    int64_t bootEnds = 0;
};

// A machine that names no boot still writes a field.
std::string thisBoot() {
    return platform::bootId().empty() ? "-" : platform::bootId();
}

milliseconds sinceBoot() {
    return ceil<milliseconds>(platform::clock().sinceBoot());
}

void waitUntil(milliseconds sinceBoot) {
    platform::clock().waitUntilSinceBoot(sinceBoot);
}

}  // namespace

/// The count file of one key, locked against every other try while this lives.
class LockedCount {
public:
    explicit LockedCount(const platform::Path& file) {
        if (platform::createPrivateFolders(file.parent_path())) {
            return;
        }
        platform::Descriptor opened(
            ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        struct stat status = {};
        if (!opened || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid() || ::flock(opened.get(), LOCK_EX) != 0) {
            return;
        }
        file_ = std::move(opened);
    }

    explicit operator bool() const { return static_cast<bool>(file_); }

    /// A damaged file reads as no count; one without a boot, as a count of another boot.
    StoredCount read() const {
        char text[160] = {};
        const ssize_t size = ::pread(file_.get(), text, sizeof text - 1, 0);
        std::istringstream fields(
            std::string(text, static_cast<size_t>(std::max<ssize_t>(size, 0))));
        StoredCount count;
        if (!(fields >> count.tries >> count.timeOfDayEnds) || count.tries < 0) {
            return {};
        }
        if (!(fields >> count.boot >> count.bootEnds)) {
            count.boot.clear();
        }
        return count;
    }

    /// `delayEnds` in milliseconds since this boot began; none at all clears the count.
    void write(int tries, milliseconds delayEnds) const {
        std::string text = std::to_string(tries) + " 0\n";
        if (delayEnds != milliseconds::zero()) {
            const auto timeOfDayEnds = platform::clock().now() + (delayEnds - sinceBoot());
            text = std::to_string(tries) + " " +
                   std::to_string(ceil<milliseconds>(timeOfDayEnds.time_since_epoch()).count()) +
                   " " + thisBoot() + " " + std::to_string(delayEnds.count()) + "\n";
        }
        // Cut after writing, not to nothing before: a file emptied and written again is flushed
        // to the disk when it closes, which costs a try more than the rest of it.
        [[maybe_unused]] const ssize_t written = ::pwrite(file_.get(), text.data(), text.size(), 0);
        [[maybe_unused]] const int cut =
            ::ftruncate(file_.get(), static_cast<off_t>(std::max<ssize_t>(written, 0)));
    }

private:
    platform::Descriptor file_;
};

PasswordSchedule PasswordSchedule::fromSettings() {
    const platform::Settings settings = platform::Settings::forUser();
    PasswordSchedule schedule;
    schedule.freeTries = static_cast<int>(
        std::clamp<int64_t>(settings.number("passwords", "freeTries", schedule.freeTries), 0, 100));
    schedule.firstDelay = milliseconds(std::clamp<int64_t>(
        settings.number("passwords", "firstDelay", schedule.firstDelay.count()), 1, 3600000));
    schedule.longestDelay = milliseconds(std::clamp<int64_t>(
        settings.number("passwords", "longestDelay", schedule.longestDelay.count()),
        schedule.firstDelay.count(), 3600000));
    return schedule;
}

milliseconds PasswordSchedule::after(int wrongTries) const {
    const int doublings = wrongTries - freeTries - 1;
    if (doublings < 0) {
        return milliseconds(0);
    }
    milliseconds delay = firstDelay;
    for (int step = 0; step < doublings && delay < longestDelay; ++step) {
        delay *= 2;
    }
    return std::min(delay, longestDelay);
}

std::string cardPinKey() {
    return "smart card PIN";
}

std::string tokenPinKey(std::string_view driver) {
    return "token PIN\n" + std::string(driver);
}

platform::Path passwordCountFolder() {
    return platform::dataFolder() / "wrong-passwords";
}

PasswordAttempt::PasswordAttempt(std::string_view key, Entry entry) : entry_(entry) {
    const PasswordSchedule schedule = PasswordSchedule::fromSettings();
    file_ = passwordCountFolder() /
            platform::toHex(kit::digest(kit::Digest::Sha256, platform::asBytes(key)));
    if (entry == Entry::User) {
        waitForTheUser(schedule);
    }
    const LockedCount count(file_);
    const milliseconds now = sinceBoot();
    if (!count) {
        // Without a count a page may not try at all; the user still may.
        admitted_ = settled_ = entry == Entry::User;
        counted_.delayEnds = now + schedule.firstDelay;
        return;
    }
    before_ = countOf(count, now, schedule);
    if (entry == Entry::Page && now < before_.delayEnds) {
        counted_ = before_;
        return;
    }
    counted_ = {before_.wrongTries + 1, now + schedule.after(before_.wrongTries + 1)};
    count.write(counted_.wrongTries, counted_.delayEnds);
    admitted_ = true;
}

PasswordAttempt::Count PasswordAttempt::countOf(const LockedCount& count, milliseconds now,
                                                const PasswordSchedule& schedule) {
    const StoredCount stored = count.read();
    const milliseconds length = schedule.after(stored.tries);
    if (stored.boot == thisBoot()) {
        // Never longer than its delay, should the settings have shortened it since.
        return {stored.tries, std::min(milliseconds(stored.bootEnds), now + length)};
    }
    // How long ago a count of another boot, or of a file that names none, began its delay is not
    // known, and a time of day that was set forward must not end it: it lasts its length anew,
    // from now on for every reader.
    const Count fresh{stored.tries, now + length};
    if (length > milliseconds::zero()) {
        count.write(fresh.wrongTries, fresh.delayEnds);
    }
    return fresh;
}

void PasswordAttempt::waitForTheUser(const PasswordSchedule& schedule) const {
    milliseconds now;
    milliseconds ends;
    {
        // Not held while waiting, since others try meanwhile.
        const LockedCount count(file_);
        if (!count) {
            return;
        }
        now = sinceBoot();
        ends = countOf(count, now, schedule).delayEnds;
    }
    // A key with no delay ahead goes on at once: `now` is rounded up to the next millisecond, and
    // waiting for it would only add the rest of that millisecond and a wake-up to every try.
    if (ends <= now) {
        return;
    }
    waitUntil(std::min<milliseconds>(ends, sinceBoot() + kLongestWaitOfTheUser));
}

PasswordAttempt::~PasswordAttempt() {
    if (settled_ || entry_ == Entry::User) {
        return;
    }
    const milliseconds ends = counted_.delayEnds;
    if (!platform::waitAfterTurn([ends] { waitUntil(ends); })) {
        waitUntil(ends);
    }
}

void PasswordAttempt::succeeded() {
    if (!admitted_ || settled_) {
        return;
    }
    settled_ = true;
    if (const LockedCount count(file_); count) {
        count.write(0, milliseconds::zero());
    }
}

void PasswordAttempt::notTried() {
    if (!admitted_ || settled_) {
        return;
    }
    settled_ = true;
    if (const LockedCount count(file_); count) {
        const StoredCount stored = count.read();
        if (stored.tries == counted_.wrongTries && stored.boot == thisBoot() &&
            stored.bootEnds == counted_.delayEnds.count()) {
            count.write(before_.wrongTries, before_.delayEnds);
        }
    }
}

}  // namespace keystead

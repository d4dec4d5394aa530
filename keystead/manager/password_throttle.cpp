#include "keystead/manager/password_throttle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "keystead/kit/digest.h"
#include "platform/files.h"
#include "platform/gui_thread.h"
#include "platform/settings.h"

namespace keystead {

using namespace std::chrono;
using Time = platform::Clock::Time;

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

    /// Wrong tries and the end of their delay in milliseconds of the time of day. A damaged file
    /// reads as no count.
    std::pair<int, int64_t> read() const {
        char text[64] = {};
        const ssize_t size = ::pread(file_.get(), text, sizeof text - 1, 0);
        std::pair<int, int64_t> count{0, 0};
        const char* end = text + std::max<ssize_t>(size, 0);
        const auto tries = std::from_chars(text, end, count.first);
        if (tries.ec != std::errc() || tries.ptr == end ||
            std::from_chars(tries.ptr + 1, end, count.second).ec != std::errc() ||
            count.first < 0) {
            return {0, 0};
        }
        return count;
    }

    void write(int tries, int64_t delayEnds) const {
        const std::string text = std::to_string(tries) + " " + std::to_string(delayEnds) + "\n";
        // Cut after writing, not to nothing before: a file emptied and written again is flushed
        // to the disk when it closes, which costs a try more than the rest of it.
        [[maybe_unused]] const ssize_t written = ::pwrite(file_.get(), text.data(), text.size(), 0);
        [[maybe_unused]] const int cut =
            ::ftruncate(file_.get(), static_cast<off_t>(std::max<ssize_t>(written, 0)));
    }

private:
    platform::Descriptor file_;
};

namespace {

int64_t millisecondsOf(Time time) {
    return ceil<milliseconds>(time.time_since_epoch()).count();
}

Time timeOf(int64_t milliseconds) {
    return Time(duration_cast<Time::duration>(std::chrono::milliseconds(milliseconds)));
}

void waitUntil(Time time) {
    platform::clock().waitUntil(time);
}

}  // namespace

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
    const Time now = platform::clock().now();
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
    // In whole milliseconds, as the file keeps it.
    counted_ = {before_.wrongTries + 1,
                timeOf(millisecondsOf(now + schedule.after(before_.wrongTries + 1)))};
    count.write(counted_.wrongTries, millisecondsOf(counted_.delayEnds));
    admitted_ = true;
}

PasswordAttempt::Count PasswordAttempt::countOf(const LockedCount& count, Time now,
                                                const PasswordSchedule& schedule) {
    const auto [tries, ends] = count.read();
    // A clock that was set back must not prolong the delay.
    return {tries, std::min(timeOf(ends), now + schedule.longestDelay)};
}

void PasswordAttempt::waitForTheUser(const PasswordSchedule& schedule) const {
    Time ends;
    {
        // Not held while waiting, since others try meanwhile.
        const LockedCount count(file_);
        if (!count) {
            return;
        }
        ends = countOf(count, platform::clock().now(), schedule).delayEnds;
    }
    waitUntil(std::min<Time>(ends, platform::clock().now() + kLongestWaitOfTheUser));
}

PasswordAttempt::~PasswordAttempt() {
    if (settled_ || entry_ == Entry::User) {
        return;
    }
    const Time ends = counted_.delayEnds;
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
        count.write(0, 0);
    }
}

void PasswordAttempt::notTried() {
    if (!admitted_ || settled_) {
        return;
    }
    settled_ = true;
    if (const LockedCount count(file_); count) {
        const auto [tries, ends] = count.read();
        if (tries == counted_.wrongTries && ends == millisecondsOf(counted_.delayEnds)) {
            count.write(before_.wrongTries, millisecondsOf(before_.delayEnds));
        }
    }
}

}  // namespace keystead

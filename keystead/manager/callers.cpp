// The managers of a host serve all its callers, so what a caller sets or chooses is kept apart: the
// state of a caller being served lives in its manager's members, every other caller's here.
#include <algorithm>
#include <limits>
#include <utility>

#include "keystead/cltk/cmp.h"
#include "keystead/manager/cert_issue_management.h"

namespace keystead {
namespace {

// Stands for a caller that was forgotten while it was served, and has nothing to keep.
constexpr uint64_t kForgotten = std::numeric_limits<uint64_t>::max();

}  // namespace

CCertIssueManagement::CCertIssueManagement() {
    const std::lock_guard lock(callersMutex_);
    managers_.push_back(this);
}

CCertIssueManagement::CCertIssueManagement(NoCaller) : CCertIssueManagement() {
    const std::lock_guard lock(callersMutex_);
    caller_ = kForgotten;
}

CCertIssueManagement::~CCertIssueManagement() {
    const std::lock_guard lock(callersMutex_);
    std::erase(managers_, this);
}

void CCertIssueManagement::ServeCaller(uint64_t caller) {
    {
        const std::lock_guard lock(callersMutex_);
        if (caller == caller_) {
            return;
        }
        if (caller_ != kForgotten) {
            callers_[caller_] = takeCallerState();
        }
        auto kept = callers_.extract(caller);
        putCallerState(kept ? std::move(kept.mapped()) : CallerState());
        caller_ = caller;
    }
    // Outside the lock: it may ask the user about a root certificate.
    if (!ownSetup_) {
        if (activeSetup_ || storage_) {
            Deinitialise();
        }
    } else if (ownSetup_ != activeSetup_ && InitIssueManagement(*ownSetup_) != kMgmtOk) {
        Deinitialise();
    }
}

void CCertIssueManagement::ReleaseCaller() {
    const std::lock_guard lock(callersMutex_);
    if (caller_ != kForgotten) {
        callers_[caller_] = takeCallerState();
        caller_ = kForgotten;
    }
}

void CCertIssueManagement::ForgetCaller(uint64_t caller) {
    const std::lock_guard lock(callersMutex_);
    for (CCertIssueManagement* manager : managers_) {
        if (caller == manager->caller_) {
            manager->takeCallerState();
            manager->caller_ = kForgotten;
            return;
        }
    }
    callers_.erase(caller);
}

CCertIssueManagement::CallerState CCertIssueManagement::takeCallerState() {
    CallerState state{std::exchange(ownSetup_, std::nullopt), std::exchange(preset_, {}),
                      std::exchange(presetCaMask_, 0), std::exchange(lastDisplayRecord_, {})};
    return state;
}

void CCertIssueManagement::putCallerState(CallerState state) {
    ownSetup_ = std::move(state.setup);
    preset_ = std::move(state.preset);
    presetCaMask_ = state.caMask;
    lastDisplayRecord_ = std::move(state.lastDisplayRecord);
}

// As before the first set-up, so that a caller without one of its own uses no other's.
void CCertIssueManagement::Deinitialise() {
    activeSetup_.reset();
    setup_ = {};
    programFolder_.clear();
    hashAlgorithm_ = cltk::kSha1;
    session_.reset();
    storage_.reset();
    context_.release();
    context_.init("");
}

}  // namespace keystead

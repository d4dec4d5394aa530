#include "platform/outside_wait.h"

#include <utility>
#include <vector>

namespace platform {
namespace {

thread_local PlaceWhileWaiting* innermostPlace = nullptr;
thread_local bool waitingOutside = false;
thread_local bool handingOver = false;
// The places that only a handed-over wait lends stay lent between waits.
thread_local bool keepingHandedOver = false;

}  // namespace

/// The places of the calling thread, lent innermost first and taken back outermost first.
class LentPlaces {
public:
    static void lend() {
        for (PlaceWhileWaiting* place = innermostPlace; place != nullptr; place = place->outer_) {
            if (!place->lent_ &&
                (handingOver || place->when_ == PlaceWhileWaiting::Lent::AtAnyWait)) {
                place->lend_();
                place->lent_ = true;
            }
        }
    }

    static void lendAgain(const std::vector<PlaceWhileWaiting*>& outermostFirst) {
        for (auto place = outermostFirst.rbegin(); place != outermostFirst.rend(); ++place) {
            (*place)->lend_();
            (*place)->lent_ = true;
        }
    }

    /// Those that were taken back, outermost first.
    static std::vector<PlaceWhileWaiting*> takeBack(bool keepHandedOver) {
        std::vector<PlaceWhileWaiting*> lent;
        for (PlaceWhileWaiting* place = innermostPlace; place != nullptr; place = place->outer_) {
            if (place->lent_ &&
                !(keepHandedOver && place->when_ == PlaceWhileWaiting::Lent::OnlyWhenHandedOver)) {
                lent.insert(lent.begin(), place);
            }
        }
        for (PlaceWhileWaiting* place : lent) {
            place->takeBack_();
            place->lent_ = false;
        }
        return lent;
    }
};

PlaceWhileWaiting::PlaceWhileWaiting(std::function<void()> lend, std::function<void()> takeBack,
                                     Lent when)
    : lend_(std::move(lend)),
      takeBack_(std::move(takeBack)),
      when_(when),
      outer_(std::exchange(innermostPlace, this)) {}

// Gone in the middle of a wait, it is taken back first, so that its owner sees it as given.
PlaceWhileWaiting::~PlaceWhileWaiting() {
    if (lent_) {
        takeBack_();
    }
    innermostPlace = outer_;
}

OutsideWait::OutsideWait() : outermost_(!std::exchange(waitingOutside, true)) {
    if (outermost_) {
        LentPlaces::lend();
    }
}

OutsideWait::~OutsideWait() {
    if (outermost_) {
        LentPlaces::takeBack(keepingHandedOver);
        waitingOutside = false;
    }
}

HandOverWhileWaiting::HandOverWhileWaiting(Back back)
    : outer_(std::exchange(handingOver, true)), outerKept_(keepingHandedOver) {
    keepingHandedOver = keepingHandedOver || back == Back::WhenItEnds;
}

HandOverWhileWaiting::~HandOverWhileWaiting() {
    keepingHandedOver = outerKept_;
    // Inside a wait, the wait's end takes them back.
    if (!keepingHandedOver && !waitingOutside) {
        LentPlaces::takeBack(false);
    }
    handingOver = outer_;
}

PlacesBack::PlacesBack()
    : waiting_(std::exchange(waitingOutside, false)),
      kept_(std::exchange(keepingHandedOver, false)) {
    taken_ = LentPlaces::takeBack(false);
}

PlacesBack::~PlacesBack() {
    LentPlaces::lendAgain(taken_);
    waitingOutside = waiting_;
    keepingHandedOver = kept_;
}

}  // namespace platform

#include "platform/outside_wait.h"

#include <utility>
#include <vector>

namespace platform {
namespace {

thread_local PlaceWhileWaiting* innermostPlace = nullptr;
thread_local bool waitingOutside = false;
thread_local bool handingOver = false;

}  // namespace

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
    if (!outermost_) {
        return;
    }
    for (PlaceWhileWaiting* place = innermostPlace; place != nullptr; place = place->outer_) {
        if (handingOver || place->when_ == PlaceWhileWaiting::Lent::AtAnyWait) {
            place->lend_();
            place->lent_ = true;
        }
    }
}

OutsideWait::~OutsideWait() {
    if (!outermost_) {
        return;
    }
    std::vector<PlaceWhileWaiting*> lent;
    for (PlaceWhileWaiting* place = innermostPlace; place != nullptr; place = place->outer_) {
        if (place->lent_) {
            lent.push_back(place);
        }
    }
    for (auto place = lent.rbegin(); place != lent.rend(); ++place) {
        (*place)->takeBack_();
        (*place)->lent_ = false;
    }
    waitingOutside = false;
}

HandOverWhileWaiting::HandOverWhileWaiting() : outer_(std::exchange(handingOver, true)) {}

HandOverWhileWaiting::~HandOverWhileWaiting() {
    handingOver = outer_;
}

}  // namespace platform

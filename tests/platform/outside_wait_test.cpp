/*
 * Checks the order in which places are lent and taken back around a wait. Each Places object
 * registers two callbacks pairs that write to one log, the tests open and close nested scopes of
 * handing over, waiting and taking back, and the log is compared entry by entry. The scopes act
 * through their constructors and destructors, so the order of declarations and braces is what is
 * being tested.
 */
#include "platform/outside_wait.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using platform::HandOverWhileWaiting;
using platform::OutsideWait;
using platform::PlacesBack;
using platform::PlaceWhileWaiting;
using testing::ElementsAreArray;
using Back = HandOverWhileWaiting::Back;

// A slot that any wait lends, inside it a turn that only a handed-over wait lends, as the agent
// nests them; each says when it is lent and taken back.
class Places {
public:
    // Declared before the two places, so it is built before them and outlives them, since their
    // callbacks write to it.
    std::vector<std::string> log;

    void note(const char* entry) { log.emplace_back(entry); }

private:
    // Registered first, the slot is lent last and taken back first, which keeps it nested inside
    // the turn.
    PlaceWhileWaiting slot_{[this] { note("lend slot"); }, [this] { note("back slot"); }};
    PlaceWhileWaiting turn_{[this] { note("lend turn"); }, [this] { note("back turn"); },
                            PlaceWhileWaiting::Lent::OnlyWhenHandedOver};
};

struct TwoWaits {
    Back back;
    std::vector<std::string> log;
};

class HandOver : public testing::TestWithParam<TwoWaits> {};

TEST_P(HandOver, LendsTheTurnFromTheFirstWaitUntilItIsBack) {
    Places places;
    {
        const HandOverWhileWaiting handOver(GetParam().back);
        // The wait ends as the lambda returns, so each call is one complete wait.
        const auto wait = [] { const OutsideWait waiting; };
        wait();
        places.note("between");
        wait();
        places.note("last");
    }
    // Noted once handOver is gone; a turn that is kept to the end must be back in the log before
    // this entry.
    places.note("after");
    EXPECT_THAT(places.log, ElementsAreArray(GetParam().log));
}

INSTANTIATE_TEST_SUITE_P(
    EachWaitOrAll, HandOver,
    testing::Values(TwoWaits{Back::AfterEachWait,
                             {"lend turn", "lend slot", "back slot", "back turn", "between",
                              "lend turn", "lend slot", "back slot", "back turn", "last", "after"}},
                    // The slot still comes back after each wait, the turn only at the end.
                    TwoWaits{Back::WhenItEnds,
                             {"lend turn", "lend slot", "back slot", "between", "lend slot",
                              "back slot", "last", "back turn", "after"}}));

TEST(PlacesBack, GivesEveryLentPlaceBackForAStepAndLendsThemAgainAfterIt) {
    Places places;
    {
        const HandOverWhileWaiting handOver(Back::WhenItEnds);
        const OutsideWait waiting;
        {
            // On leaving this block itsOwn ends first and gives back what it borrowed, and only
            // then does back lend both places again to the outer wait. That is why two backs and
            // two lends stand between "its wait" and "wait goes on".
            const PlacesBack back;
            places.note("question");
            const OutsideWait itsOwn;  // Lends as any wait does.
            places.note("its wait");
        }
        places.note("wait goes on");
    }
    EXPECT_THAT(places.log, ElementsAreArray({"lend turn", "lend slot", "back slot", "back turn",
                                              "question", "lend turn", "lend slot", "its wait",
                                              "back slot", "back turn", "lend turn", "lend slot",
                                              "wait goes on", "back slot", "back turn"}));
}

TEST(PlacesBack, DoesNothingWhereNothingIsLent) {
    Places places;
    {
        const PlacesBack back;
        places.note("step");
    }
    EXPECT_THAT(places.log, ElementsAreArray({"step"}));
}

}  // namespace

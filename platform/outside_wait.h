// Waits of a thread on something outside the process's work: a peer, a directory, the GUI thread
// and its dialogs. Whoever gave the thread a place to run (a slot, a turn at a shared resource)
// lends it to others while the thread waits, and takes it back before the thread goes on, so that
// a peer that never answers or a dialog left open holds up no one else. Like the GUI thread this
// lives in the shared library, because the program and every component in it must see the same.
#pragma once

#include <functional>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

class LentPlaces;

/// Makes `lend` and `takeBack` part of every outermost OutsideWait of the calling thread while it
/// lives. Places are lent innermost first and taken back outermost first, the order in which they
/// were taken. Neither may throw.
///
/// A place that any wait lends is one that others may share meanwhile, such as a slot to run in:
/// its `takeBack` must not wait for others who took it, since the thread may hold what they wait
/// for, such as a library's lock. A place that only a handed-over wait lends (HandOverWhileWaiting)
/// is one that others must have to themselves, such as a turn at the certificate manager: its
/// `takeBack` waits until it is free again, which is sound because the thread then holds nothing
/// that others wait for.
class PlaceWhileWaiting {
public:
    enum class Lent { AtAnyWait, OnlyWhenHandedOver };

    PlaceWhileWaiting(std::function<void()> lend, std::function<void()> takeBack,
                      Lent when = Lent::AtAnyWait);
    ~PlaceWhileWaiting();
    PlaceWhileWaiting(const PlaceWhileWaiting&) = delete;
    PlaceWhileWaiting& operator=(const PlaceWhileWaiting&) = delete;

private:
    friend class LentPlaces;
    std::function<void()> lend_;
    std::function<void()> takeBack_;
    Lent when_;
    PlaceWhileWaiting* outer_;
    bool lent_ = false;
};

/// While it lives, the outside waits of the calling thread lend the places that only a handed-over
/// wait lends, as well as the others. For work that waits long on a peer at points where it holds
/// no lock and shares nothing with others' work but what those places guard.
///
/// By default those places come back at the end of each wait. With Back::WhenItEnds they stay lent
/// from the first wait until this ends, while the others still come back after each wait: for a
/// conversation with a peer whose steps between its waits need none of them, so that whoever holds
/// them meanwhile cannot hold up its next message (such as a confirmation that the peer expects
/// within a time). A step in between that needs them takes them back with a PlacesBack.
class HandOverWhileWaiting {
public:
    enum class Back { AfterEachWait, WhenItEnds };

    explicit HandOverWhileWaiting(Back back = Back::AfterEachWait);
    ~HandOverWhileWaiting();
    HandOverWhileWaiting(const HandOverWhileWaiting&) = delete;
    HandOverWhileWaiting& operator=(const HandOverWhileWaiting&) = delete;

private:
    bool outer_;
    bool outerKept_;
};

/// Gives the calling thread back, while it lives, the places that it has lent, and lends them
/// again when it ends: for a step in the middle of a wait, or of a handed-over conversation, that
/// must not run beside others' work, such as a question to the user. Its own waits lend as any
/// wait does. Where nothing is lent it does nothing.
class PlacesBack {
public:
    PlacesBack();
    ~PlacesBack();
    PlacesBack(const PlacesBack&) = delete;
    PlacesBack& operator=(const PlacesBack&) = delete;

private:
    std::vector<PlaceWhileWaiting*> taken_;  // Outermost first.
    bool waiting_;
    bool kept_;
};

/// Marks the calling thread as waiting outside while it lives. Nested waits count as one.
class OutsideWait {
public:
    OutsideWait();
    ~OutsideWait();
    OutsideWait(const OutsideWait&) = delete;
    OutsideWait& operator=(const OutsideWait&) = delete;

private:
    bool outermost_;
};

}  // namespace platform
#pragma GCC visibility pop

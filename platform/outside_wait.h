// Waits of a thread on something outside the process's work: a peer, a directory, the GUI thread
// and its dialogs. Whoever gave the thread a place to run (a slot, a turn at a shared resource)
// lends it to others while the thread waits, and takes it back before the thread goes on, so that
// a peer that never answers or a dialog left open holds up no one else. Like the GUI thread this
// lives in the shared library, because the program and every component in it must see the same.
#pragma once

#include <functional>

#pragma GCC visibility push(default)
namespace platform {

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
    friend class OutsideWait;
    std::function<void()> lend_;
    std::function<void()> takeBack_;
    Lent when_;
    PlaceWhileWaiting* outer_;
    bool lent_ = false;
};

/// While it lives, the outside waits of the calling thread lend the places that only a handed-over
/// wait lends, as well as the others. For work that waits long on a peer at points where it holds
/// no lock and shares nothing with others' work but what those places guard.
class HandOverWhileWaiting {
public:
    HandOverWhileWaiting();
    ~HandOverWhileWaiting();
    HandOverWhileWaiting(const HandOverWhileWaiting&) = delete;
    HandOverWhileWaiting& operator=(const HandOverWhileWaiting&) = delete;

private:
    bool outer_;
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

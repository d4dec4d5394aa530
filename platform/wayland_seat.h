// What a Wayland compositor tells Qt's connection and Qt 6.4 does not pass on: whether Caps Lock
// is on and whether the compositor frames windows itself; the activation that the compositor
// offers (xdg-activation); and a wait that keeps Qt 6.4 from freeing a window's frame callback
// twice. Off Wayland each answers that it knows nothing, and the wait is not made.
#pragma once

#include <optional>

class QWindow;

#pragma GCC visibility push(default)

namespace platform::wayland {

/// Whether the compositor draws windows' title bars itself (xdg-decoration).
bool compositorFramesWindows();

/// Whether Caps Lock is locked, as the keyboard told when it last entered one of our windows or
/// changed there. Unknown while none of our windows has the keyboard.
std::optional<bool> capsLocked();

/// Brings the window forward with the activation token that whoever started the process handed
/// it in XDG_ACTIVATION_TOKEN, which holds once. False when there is none to use.
bool activateWithStartupToken(QWindow& window);

/// Asks for the user's attention to the window: with a token of its own, which carries no input
/// of the user's, a compositor marks the window as waiting instead of raising it. False when the
/// compositor offers no activation.
bool askForAttention(QWindow& window);

/// Has each window of the application but popups and tooltips, as it goes off the screen, wait
/// first for the frame that the compositor owes it, on a Qt that would otherwise let its thread
/// for frame events and the GUI thread both free that frame's callback, which aborts the program.
/// Called on the GUI thread once the application is made.
void settleFramesBeforeHiding();

}  // namespace platform::wayland

#pragma GCC visibility pop

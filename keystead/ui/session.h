// The way into the real dialogs.
#pragma once

#include <functional>

namespace keystead::ui {

/// Runs one operation with the Qt dialogs and message boxes in force, and throws what it throws.
/// It runs on a thread of its own while the GUI thread keeps the windows alive, so it may block on
/// the network: on the caller's own where that holds the GUI thread's turn itself
/// (platform::runInGuiTurn), else on one made for it. A host without a Qt application gets one for
/// the call. Without a display every question counts as cancelled. Where the caller has dialogs in
/// force already, those stay.
///
/// Throws platform::GuiStopped, with the work not begun, in a program that is ending.
void runWithDialogs(const std::function<void()>& work);

}  // namespace keystead::ui

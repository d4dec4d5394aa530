#pragma once

#include <memory>

#include "keystead/support/dialogs.h"
#include "keystead/support/user_interface.h"
#include "keystead/ui/gui_link.h"

// The two dialog interfaces in Qt Widgets, for the work that `link` serves.
namespace keystead::ui {

std::unique_ptr<Dialogs> makeQtDialogs(GuiLink& link);
std::unique_ptr<UserInterface> makeQtUserInterface(GuiLink& link);

}  // namespace keystead::ui

// Message boxes in the look of the dialogs. Escape answers a question with no.
#pragma once

#include <QString>

#include "keystead/support/user_interface.h"

namespace keystead::ui {

/// True for OK or Yes.
bool runMessageBox(const QString& title, const QString& text, MessageIcon icon,
                   MessageButtons buttons);

// Both under the title of a warning.
void showWarning(const QString& text);
bool askYesNo(const QString& text, MessageButtons buttons = MessageButtons::YesNo);

}  // namespace keystead::ui

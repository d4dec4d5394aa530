#pragma once

#include "keystead/support/dialogs.h"

namespace keystead::ui {

/// The desktop's file dialog, or Qt's. Gives a path text; asks before it names a file to replace.
std::optional<std::string> runFileDialog(const FileRequest& request);

}  // namespace keystead::ui

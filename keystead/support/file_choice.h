// Short ways to the file dialog of dialogs().
#pragma once

#include <optional>
#include <string>

#include "keystead/support/dialogs.h"

namespace keystead {

// A path text, or nothing when the user cancels.
std::optional<std::string> ChoosePfxLinkFile(FileRequest::Kind kind, std::string proposedName);

// Lets the user look through the files; the choice is dropped.
void ShowFileDialog(FileRequest::Kind kind);

}  // namespace keystead

#pragma once

#include <string>

namespace controls {

/// Tells the user of a failure and waits for their OK. Without a display the CP949 texts go to
/// standard error.
void showMessageBox(const std::string& caption, const std::string& text);

}  // namespace controls

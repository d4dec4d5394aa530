#pragma once

#include "controls/installer/download.h"

// The installer's windows. Any thread may call; without a display both count as cancelled.
namespace controls {

/// After a run that a server or proxy refused for want of a login: asks the user for one. True when
/// the download is worth running again.
bool askForLogin(Download& download);

/// Runs the download behind a progress dialog. True when the whole file has arrived. Nothing is
/// still being written when this returns.
bool downloadWithDialog(Download& download);

}  // namespace controls

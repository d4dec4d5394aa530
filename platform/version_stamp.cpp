// Compiled into each target that zevra_file_version() names.
#include "platform/version_note.h"

namespace {

// The explicit alignment keeps the compiler and the sanitizers from padding the note.
[[gnu::used, gnu::section(".note.zevra.version"),
  gnu::aligned(4)]] const platform::VersionNote kVersionNote{.version = {ZEVRA_FILE_VERSION}};

}  // namespace

// The PKI toolkit's own log. Like formats.h, this header holds neither the PKI toolkit's names nor
// OpenSSL's.
#pragma once

namespace components::toolkit {

/// Quiets the PKI toolkit's own log, which would otherwise write to the agent's console.
void quietToolkitLog();

}  // namespace components::toolkit

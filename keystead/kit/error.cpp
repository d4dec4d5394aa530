#include "keystead/kit/error.h"

namespace keystead::kit {

// Here, so that the type and its vtable lie in the manager's library alone.
Error::~Error() = default;

}  // namespace keystead::kit

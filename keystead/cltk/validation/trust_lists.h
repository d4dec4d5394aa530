// Trusting a root because a trusted root lists it in a certificate trust list. The lists are
// fetched anew each time. Failures are ApiErrors.
#pragma once

#include <span>

#include "keystead/cltk/context.h"

namespace keystead::cltk {

// The step of a validation: asks each trusted root in turn, passing over those without a list.
bool isVouchedFor(const CLTK_API_CTX& ctx, const kit::Certificate& root,
                  std::span<const ByteString> trustedRoots);

// Whether the lists that the trusted root has published vouch for the root: the first list
// decides, unless it is unsound or silent about the root; then the next sound one does.
bool isListedBy(const CLTK_API_CTX& ctx, ByteView root, const kit::Certificate& trustedRoot);

}  // namespace keystead::cltk

// Trusting a root because a trusted root lists it in a certificate trust list. The lists are
// fetched anew each time. Failures are ApiErrors.
#pragma once

#include <span>

#include "keystead/cltk/context.h"

namespace keystead::cltk {

// The step of a validation: asks each trusted root in turn, passing over those without a list.
bool isVouchedFor(const CLTK_API_CTX& ctx, const kit::Certificate& root,
                  std::span<const ByteString> trustedRoots);

// The answer of the first sound list that the trusted root has published.
bool isListedBy(const CLTK_API_CTX& ctx, ByteView root, const kit::Certificate& trustedRoot);

}  // namespace keystead::cltk

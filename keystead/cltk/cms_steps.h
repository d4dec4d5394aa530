// The steps that the signing and the enveloping functions of cms.h share. They throw ApiError.
#pragma once

#include <vector>

#include "keystead/cltk/cms.h"
#include "keystead/kit/signed_data.h"

namespace keystead::cltk {

struct SignerKeys {
    ByteView certificate;
    ByteView privateKey;
};

SignerKeys requireSigner(const CLTK_BINSTR* certificate, const CLTK_BINSTR* privateKey);
kit::Framing framingOf(int options);

// With kWithCaCertificates those above `certificate`, else none. A CA list that cannot be read
// fails with `failure`.
std::vector<kit::Certificate> caCertificatesFor(CLTK_API_CTX& ctx, int options,
                                                ByteView certificate, int failure);

// Signs `data`, or adds a signer to `existing` when that is not empty.
ByteString makeSignedMessage(CLTK_API_CTX& ctx, int options, const SignerKeys& signer,
                             ByteView data, ByteView existing = {});

struct VerifiedMessage {
    kit::SignedData message;
    std::vector<VerifiedSigner> signers;
};

// Content that is given must be the signed content, whether or not the message is detached.
VerifiedMessage verifySignedMessage(ByteView encoding, ByteView givenContent = {});

}  // namespace keystead::cltk

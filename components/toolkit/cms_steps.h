// The steps of SignedData that signing, verifying and sig documents share. For the formats' own
// sources alone: it holds the PKI toolkit's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "components/toolkit/cms_signing.h"
#include "components/toolkit/cms_verifying.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "platform/bytes.h"

namespace components::toolkit {

using QMPKI::CMSSignedData;

/// Whether a message of no signer that the toolkit can check is refused, or passes unchecked.
enum class Unchecked { Refused, Passed };

/// Checks and reads every signer whose algorithms the toolkit offers; the others are left out.
/// With `Unchecked::Refused`, a message without such a signer fails as not offered.
std::vector<FoundSigner> verifiedSigners(CMSSignedData& message, const ByteArray& content,
                                         Unchecked unchecked = Unchecked::Refused);

/// Before a signer joins them: every earlier signature that the toolkit can check must hold over
/// what is signed anew. A signer of another algorithm neither blocks nor vouches for the content.
void requireEarlierSigners(CMSSignedData& message, const ByteArray& content);

/// Decodes a SignedData whose content is `size` bytes of the file from `offset`.
void decodeOverFile(CMSSignedData& message, ByteView der, const std::string& path, uint64_t offset,
                    uint64_t size);

/// Adds the one signer whose key is held elsewhere, and signs.
/// With `around`, the message is written there, around its content, and nothing is returned.
Bytes signWith(CMSSignedData& message, const Signer& signer, const SigningSettings& settings,
               MessageAround* around = nullptr);

}  // namespace components::toolkit

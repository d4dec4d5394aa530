#pragma once

#include "platform/bytes.h"
#include "platform/secret.h"

// A way to exchange APDUs with one card.
namespace platform::card {

class Channel {
public:
    virtual ~Channel() = default;

    /// The card's response as it came, status word included. Throws CardError when the command
    /// did not reach the card.
    virtual SecretBytes transmit(ByteView command) = 0;
};

}  // namespace platform::card

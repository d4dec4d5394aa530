#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/card/channel.h"

// Card readers through the PC/SC service. Each object owns its handle; a failed call throws
// CardError with the service's result.
namespace platform::card {

class Service {
public:
    Service();
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    /// Empty when no reader is attached.
    std::vector<std::string> readers() const;
    /// Has the service look at these readers afresh, as before a first connection.
    void refreshStates(const std::vector<std::string>& readers) const;

private:
    friend class Connection;
    long context_ = 0;
};

enum class Protocols { T0, T0OrT1 };

/// What becomes of the card when a connection ends. Either way it forgets a verified PIN.
enum class Parting { Reset, PowerDown };

/// Numbered as the Windows smart-card interface does; pcsc-lite reports a bit set.
enum class CardState { Unknown, Absent, Present, Swallowed, Powered, Negotiable, Specific };

struct CardStatus {
    CardState state = CardState::Unknown;
    Bytes atr;
};

/// A shared connection to the card in one reader. The service must outlive it.
class Connection : public Channel {
public:
    Connection(const Service& service, const std::string& reader, Protocols protocols,
               Parting parting = Parting::Reset);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void reset();
    CardStatus status() const;
    SecretBytes transmit(ByteView command) override;

private:
    friend class Transaction;
    long handle_ = 0;
    unsigned long allowedProtocols_;
    unsigned long activeProtocol_ = 0;
    Parting parting_;
};

/// Keeps other programs' commands away from the card while it lives.
class Transaction {
public:
    explicit Transaction(const Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    long handle_;
};

}  // namespace platform::card

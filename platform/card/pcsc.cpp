/*
 * Talks to the PC/SC service: a Service opens the context and lists readers, a Connection uses
 * that context to reach one card, and a Transaction uses the connection's handle to hold the card.
 * Failures of the calls that set up, query or transmit leave through check as CardError, while the
 * destructors ignore their results, since they must not throw. Lifetimes nest: the transaction has
 * to end first, then the connection, then the service.
 */
#include "platform/card/pcsc.h"

#include <winscard.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/card/card_error.h"

namespace platform::card {
namespace {

void check(const char* function, LONG result) {
    if (result != SCARD_S_SUCCESS) {
        throw CardError::fromService(function, static_cast<uint32_t>(result));
    }
}

// The table runs from the most advanced state down, and the first bit found wins. A powered card
// awaiting protocol negotiation reports present, powered and negotiable together (0x04 | 0x10 |
// 0x20 = 0x34) and comes out as Negotiable; another order would hide that behind Present.
CardState mostAdvancedState(DWORD bits) {
    constexpr std::pair<DWORD, CardState> kStates[] = {
        {SCARD_SPECIFIC, CardState::Specific}, {SCARD_NEGOTIABLE, CardState::Negotiable},
        {SCARD_POWERED, CardState::Powered},   {SCARD_SWALLOWED, CardState::Swallowed},
        {SCARD_PRESENT, CardState::Present},   {SCARD_ABSENT, CardState::Absent},
    };
    for (const auto& [bit, state] : kStates) {
        if ((bits & bit) != 0) {
            return state;
        }
    }
    return CardState::Unknown;
}

}  // namespace

Service::Service() {
    check("SCardEstablishContext",
          SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_));
}

Service::~Service() {
    SCardReleaseContext(context_);
}

std::vector<std::string> Service::readers() const {
    std::string list(PCSCLITE_MAX_READERS_CONTEXTS * MAX_READERNAME + 1, '\0');
    DWORD size = list.size();
    const LONG result = SCardListReaders(context_, nullptr, list.data(), &size);
    // Having no reader is an ordinary answer here, so it must be caught before check would throw
    // it.
    if (result == SCARD_E_NO_READERS_AVAILABLE) {
        return {};
    }
    check("SCardListReaders", result);

    std::vector<std::string> names;
    std::istringstream stream(list);
    // The service returns names that each end in a zero byte, with an empty name after the last.
    // The buffer starts out zeroed, so the loop also stops there if the list fills less of it.
    for (std::string name; std::getline(stream, name, '\0') && !name.empty();) {
        names.push_back(name);
    }
    return names;
}

void Service::refreshStates(const std::vector<std::string>& readers) const {
    // Unaware of every state, the service answers at once; the bound is for a service that hangs.
    constexpr DWORD kPatienceMs = 10000;
    std::vector<SCARD_READERSTATE> states(readers.size());
    for (size_t i = 0; i < readers.size(); ++i) {
        states[i].szReader = readers[i].c_str();
        states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    check("SCardGetStatusChange",
          SCardGetStatusChange(context_, kPatienceMs, states.data(), states.size()));
}

Connection::Connection(const Service& service, const std::string& reader, Protocols protocols,
                       Parting parting)
    : allowedProtocols_(protocols == Protocols::T0 ? SCARD_PROTOCOL_T0 : SCARD_PROTOCOL_ANY),
      parting_(parting) {
    // If this throws, the destructor does not run, so a handle that was never opened is not
    // disconnected.
    check("SCardConnect", SCardConnect(service.context_, reader.c_str(), SCARD_SHARE_SHARED,
                                       allowedProtocols_, &handle_, &activeProtocol_));
}

Connection::~Connection() {
    SCardDisconnect(handle_, parting_ == Parting::Reset ? SCARD_RESET_CARD : SCARD_UNPOWER_CARD);
}

void Connection::reset() {
    // The handle stays the same, but the protocol is negotiated anew, and transmit depends on the
    // refreshed activeProtocol_.
    check("SCardReconnect", SCardReconnect(handle_, SCARD_SHARE_SHARED, allowedProtocols_,
                                           SCARD_RESET_CARD, &activeProtocol_));
}

CardStatus Connection::status() const {
    Bytes atr(MAX_ATR_SIZE);
    DWORD atrSize = atr.size();
    DWORD state = 0;
    check("SCardStatus",
          SCardStatus(handle_, nullptr, nullptr, &state, nullptr, atr.data(), &atrSize));
    atr.resize(std::min<size_t>(atrSize, atr.size()));
    return {mostAdvancedState(state), atr};
}

SecretBytes Connection::transmit(ByteView command) {
    SecretBytes response(MAX_BUFFER_SIZE);
    // Goes in as the room in the buffer and comes back as the number of bytes received, to which
    // the response is then cut.
    DWORD size = response.size();
    check("SCardTransmit",
          SCardTransmit(handle_, activeProtocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1,
                        command.data(), command.size(), nullptr, response.data(), &size));
    response.resize(std::min<size_t>(size, response.size()));
    return response;
}

// Copies the bare handle, so the connection must still be open when the destructor ends the
// transaction.
Transaction::Transaction(const Connection& connection) : handle_(connection.handle_) {
    check("SCardBeginTransaction", SCardBeginTransaction(handle_));
}

Transaction::~Transaction() {
    // Leaves the card as it is, so the connection can go on with the same selected application and
    // verified PIN.
    SCardEndTransaction(handle_, SCARD_LEAVE_CARD);
}

}  // namespace platform::card

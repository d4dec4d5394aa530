#include "keystead/cltk/media/card_library.h"

#include <array>
#include <utility>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/library_loader.h"
#include "platform/shared_library.h"

namespace keystead::cltk {
namespace {

constexpr int kStatusNoCard = 0x100;
constexpr int kStatusWrongPin = 0x101;
constexpr int kStatusMissing = 0x6A82;
constexpr int kStatusBadLength = -1;
constexpr size_t kMessageSize = 512;

using ReadFunction = int(int, const char*, unsigned char*, int*, char*);
using WriteFunction = int(int, const char*, const unsigned char*, int, char*);
using DeleteFunction = int(int, const char*, char*);

}  // namespace

bool CardLibrary::Reply::isMissing() const {
    return status == kStatusMissing;
}

void CardLibrary::Reply::check(int code, const std::string& text) const {
    if (status == kStatusNoCard || status == kStatusWrongPin) {
        const int cause = status == kStatusNoCard ? kErrNoCard : kErrWrongCardPin;
        throw ApiError::fromLibrary(cause, standardText(cause), function, status, message);
    }
    if (status != 0) {
        throw ApiError::fromLibrary(code, text, function, status, message);
    }
}

template <class Function>
Function* CardLibrary::find(const char* name) const {
    auto* function = library_->find<Function>(name);
    if (!function) {
        throwFunctionMissing(name);
    }
    return function;
}

template <class Function, class... Arguments>
CardLibrary::Reply CardLibrary::call(const char* name, int item, Arguments... arguments) const {
    std::array<char, kMessageSize + 1> message{};
    const int status = find<Function>(name)(item, pin_, arguments..., message.data());
    return {name, status, message.data(), {}};
}

CardLibrary::CardLibrary(const CLTK_API_CTX& ctx, const char* pin, const char* needed)
    : library_(ctx.hMediaLib.get()), pin_(pin) {
    ensure(library_ != nullptr, kErrNoLibraryLoaded);
    find<void()>(needed);
}

CardLibrary::Reply CardLibrary::read(int item, size_t capacity) const {
    ByteString buffer = ByteString::zeros(capacity);
    int length = static_cast<int>(capacity);
    Reply reply = call<ReadFunction>(kRead, item, buffer.data(), &length);
    if (reply.status == 0 && (length < 0 || std::cmp_greater(length, capacity))) {
        reply.status = kStatusBadLength;
    }
    if (reply.status == 0) {
        reply.data = ByteString(buffer.view().first(static_cast<size_t>(length)));
    }
    return reply;
}

CardLibrary::Reply CardLibrary::write(int item, ByteView data) const {
    return call<WriteFunction>(kWrite, item, data.data(), static_cast<int>(data.size()));
}

CardLibrary::Reply CardLibrary::remove(int item) const {
    return call<DeleteFunction>(kDelete, item);
}

}  // namespace keystead::cltk

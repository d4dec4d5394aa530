// How a protocol engine reports that an exchange failed. An engine builds a request, hands it to
// a transport, and checks the answer; it neither logs nor throws for a failure of the exchange,
// but returns one of these, so that each front over it keeps its own codes, texts and order of
// checks. `detail` carries what the front may show: the codec's or the transport's text, an
// identifier, a signer's number. Header only, so that both sides of a library boundary share it.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pkitoolkit::engine {

struct Failure {
    enum class Kind {
        // The request could not be encoded.
        NotBuilt,
        // No answer: the peer could not be reached, or the exchange broke off.
        Transport,
        // The peer answered, but without what the request asked for.
        NotAnswered,
        // The answer does not decode, or is not of the expected type.
        Malformed,
        // The peer's status is not the one that grants the request.
        Status,
        // The answer belongs to another request.
        Nonce,
        // The answer is about other data than that of the request.
        Imprint,
        // The answer was given under another policy than the one asked for.
        Policy,
        // A signature of the answer is wrong, or its signer is not the one it names.
        Signer,
        // No certification path to a trusted anchor for the signer.
        Path,
        // A time of the answer is outside what the request allows.
        Time,
    };

    Kind kind = Kind::Malformed;
    std::string detail;
};

// A value, or the failure that took its place.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Only meaningful when there is no value.
    const Failure& failure() const { return failure_; }

private:
    std::optional<T> value_;
    Failure failure_;
};

}  // namespace pkitoolkit::engine

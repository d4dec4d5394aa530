// An OBJECT IDENTIFIER, held as its contents octets and read and written as dotted decimal text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "pkitoolkit/src/asn1/runtime/octets.h"

class PKI_API OssEncOID : public asn1::Octets {
public:
    struct Constant {};

    OssEncOID() = default;
    /// As setDotValNotation.
    OssEncOID(const char* dotted) { setDotValNotation(dotted != nullptr ? dotted : ""); }
    explicit OssEncOID(std::string_view dotted) { setDotValNotation(dotted); }
    OssEncOID(size_t length, const void* contents) { set(length, contents); }
    constexpr OssEncOID(Constant, std::initializer_list<uint8_t> contents) : Octets(contents) {}

    /// A text that is no identifier fails with kMalformedValue and leaves the value as it was.
    int setDotValNotation(std::string_view dotted);

    /// Empty if the value is empty or malformed.
    std::string getDotValNotation() const;

    bool operator==(const OssEncOID&) const = default;
};

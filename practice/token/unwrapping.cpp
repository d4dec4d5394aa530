#include "practice/token/unwrapping.h"

#include <algorithm>
#include <optional>

namespace practice {
namespace {

struct Element {
    uint8_t tag = 0;
    Bytes value;
};

// One element at `at`, which moves past it.
std::optional<Element> next(const Bytes& der, size_t& at) {
    if (at + 2 > der.size()) {
        return std::nullopt;
    }
    Element element{der[at], {}};
    size_t length = der[at + 1];
    size_t header = 2;
    if (length & 0x80) {
        const size_t digits = length & 0x7F;
        if (digits == 0 || digits > 3 || at + 2 + digits > der.size()) {
            return std::nullopt;
        }
        length = 0;
        for (size_t i = 0; i < digits; ++i) {
            length = length << 8 | der[at + 2 + i];
        }
        header += digits;
    }
    if (at + header + length > der.size()) {
        return std::nullopt;
    }
    element.value.assign(der.begin() + static_cast<long>(at + header),
                         der.begin() + static_cast<long>(at + header + length));
    at += header + length;
    return element;
}

std::vector<Element> children(const Bytes& der) {
    std::vector<Element> out;
    for (size_t at = 0; at < der.size();) {
        auto element = next(der, at);
        if (!element) {
            return {};
        }
        out.push_back(std::move(*element));
    }
    return out;
}

Bytes unsignedOf(Bytes integer) {
    while (integer.size() > 1 && integer[0] == 0) {
        integer.erase(integer.begin());
    }
    return integer;
}

const Bytes kRsa{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
const Bytes kEc{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};

}  // namespace

bool readPrivateKeyInfo(const Bytes& der, KeyAttributes* out) {
    size_t at = 0;
    const auto outer = next(der, at);
    if (!outer || outer->tag != 0x30) {
        return false;
    }
    const auto parts = children(outer->value);
    if (parts.size() < 3 || parts[1].tag != 0x30 || parts[2].tag != 0x04) {
        return false;
    }
    const auto algorithm = children(parts[1].value);
    if (algorithm.empty() || algorithm[0].tag != 0x06) {
        return false;
    }
    size_t inner = 0;
    const auto key = next(parts[2].value, inner);
    if (!key || key->tag != 0x30) {
        return false;
    }
    const auto fields = children(key->value);
    if (algorithm[0].value == kRsa && fields.size() >= 9) {
        static constexpr CK_ATTRIBUTE_TYPE kTypes[] = {
            CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
            CKA_PRIME_2, CKA_EXPONENT_1,      CKA_EXPONENT_2,       CKA_COEFFICIENT};
        for (size_t i = 0; i < std::size(kTypes); ++i) {
            out->values.emplace_back(kTypes[i], unsignedOf(fields[i + 1].value));
        }
        out->keyType = CKK_RSA;
        return true;
    }
    if (algorithm[0].value == kEc && algorithm.size() >= 2 && algorithm[1].tag == 0x06 &&
        fields.size() >= 2 && fields[1].tag == 0x04) {
        Bytes parameters{0x06, static_cast<uint8_t>(algorithm[1].value.size())};
        parameters.insert(parameters.end(), algorithm[1].value.begin(), algorithm[1].value.end());
        out->values.emplace_back(CKA_EC_PARAMS, parameters);
        out->values.emplace_back(CKA_VALUE, fields[1].value);
        out->keyType = CKK_EC;
        return true;
    }
    return false;
}

bool removePadding(Bytes* data) {
    if (data->empty() || data->back() == 0 || data->back() > 8 || data->back() > data->size()) {
        return false;
    }
    const uint8_t pad = data->back();
    if (!std::all_of(data->end() - pad, data->end(), [&](uint8_t b) { return b == pad; })) {
        return false;
    }
    data->resize(data->size() - pad);
    return true;
}

}  // namespace practice

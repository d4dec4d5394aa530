// Any cipher, mode, key and vector over any data. The input is four bytes (cipher, operation, key
// length, vector length) and then the data, whose start also serves as key and vector.
#include <algorithm>
#include <vector>

#include "cryptomodule/zevra_crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    constexpr size_t kHeader = 4;
    if (size <= kHeader) {
        return 0;
    }
    SetModuleOperateMode_NonAPPROVED();
    const AlgorithmID cipher = input[0] % 8 * CRYPT_CIPHER_DES;
    const uint32_t operation = input[1];
    std::vector<uint8_t> data(input + kHeader, input + size);
    const auto start = [&](size_t length) {
        return std::vector(data.data(), data.data() + std::min(length, data.size()));
    };
    std::vector<uint8_t> keyBytes = start(input[2]);
    std::vector<uint8_t> vector = start(input[3]);
    const _KOctetString in = {static_cast<uint32_t>(data.size()), data.data()};
    const _KOctetString key = {static_cast<uint32_t>(keyBytes.size()), keyBytes.data()};
    const CipherIV iv = {vector.data(), static_cast<uint32_t>(vector.size()), nullptr};

    for (const auto dispatch : {SymmEncBlock, SymmDecBlock}) {
        _KOctetString out = {0, nullptr};
        if (dispatch(&out, &in, &key, cipher, operation, &iv) == CRYPT_OK && out.length != 0) {
            // Lets the sanitizer see whether the output is as long as it claims.
            std::fill_n(out.data, out.length, 0);
        }
        cryptFree(out.data);
    }
    return 0;
}

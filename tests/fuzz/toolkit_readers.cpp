// The first byte chooses one of the client toolkit's readers of outside data; the rest is its
// input.
#include <cstdlib>

#include "keystead/cltk/cert.h"
#include "keystead/cltk/cms.h"
#include "keystead/cltk/pfx.h"
#include "keystead/cltk/prikey.h"
#include "keystead/cltk/util.h"
#include "keystead/kit/enveloped_data.h"
#include "keystead/kit/error.h"

namespace {

using keystead::cltk::Input;
using keystead::cltk::Output;
namespace kit = keystead::kit;

// Past the key transport, for which a fuzzer has no key.
void openWithZeroKey(kit::ByteView input) {
    const auto keyFor = [](const kit::SealedContent& sealed) {
        return sealed.contentKey(kit::ByteString::zeros(sealed.parameters.keySize));
    };
    kit::succeeds([&] {
        const kit::SealedContent sealed = kit::decodeEnvelopedData(input);
        kit::decrypt(keyFor(sealed), sealed.cipherText);
    });
    kit::succeeds([&] {
        const kit::SignedAndEnvelopedData message(input);
        message.open(keyFor(message.sealed()));
    });
}

int read(CLTK_API_CTX* ctx, uint8_t choice, kit::ByteView bytes) {
    static char text[1 << 16];
    const Input input(bytes);
    Output first;
    Output second;
    Output third;
    int count = 0;
    switch (choice % 8) {
        case 0:
            CLTK_VID_Verify(ctx, input, input, "1");
            return CLTK_UNI_ViewCert(ctx, input, sizeof text, text);
        case 1:
            return CLTK_CMS_VerifyData(ctx, 0, input, &first, &count);
        case 2:
            return CLTK_PRIKEY_Decrypt(ctx, "a", input, &first);
        case 3:
            return CLTK_PFX_ImportMultiPair(ctx, "a", input, &first, &second, &third);
        case 4:
            openWithZeroKey(bytes);
            return 0;
        case 5:
            return CLTK_PEM_Decode(ctx, input, &first);
        case 6:
            return CLTK_UTIL_GetObject(ctx, input, 0, &first);
        default:
            return CLTK_UTIL_CompareDN(ctx, kit::ByteString(bytes).c_str(), "cn=a,c=KR");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLTK_API_CTX ctx;
    // The kit's own code would mean a failure that no operation has given its code.
    if (size > 0 &&
        read(&ctx, data[0], {data + 1, size - 1}) == static_cast<int>(kit::Reason::Failed)) {
        std::abort();
    }
    return 0;
}

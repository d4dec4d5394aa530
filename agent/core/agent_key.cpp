#include "agent/core/agent_key.h"

#include <openssl/err.h>
#include <openssl/rsa.h>

#include "common/agent_credentials.h"
#include "common/agent_key_blob.h"
#include "platform/files.h"

namespace sc {
namespace {

// OpenSSL 3.2 and later answer a badly padded block with random bytes unless told otherwise, which
// would open the channel with keys that the page does not have instead of refusing its nonce. The
// parameter is unknown to OpenSSL 3.0, which ignores it and fails by itself.
bool rejectBadPaddingExplicitly(EVP_PKEY_CTX* context) {
    unsigned int implicitRejection = 0;
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_uint("implicit-rejection", &implicitRejection), OSSL_PARAM_END};
    return EVP_PKEY_CTX_set_params(context, parameters) == 1;
}

}  // namespace

platform::SecretBytes AgentKey::decryptPrivakeKey(platform::ByteView cipherText) {
    EVP_PKEY* key = loadAgentPrivateKey();
    if (key == nullptr || cipherText.empty()) {
        return {};
    }
    const platform::CHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(
        EVP_PKEY_CTX_new(key, nullptr));
    platform::SecretBytes plain(EVP_PKEY_get_size(key));
    std::size_t size = plain.size();
    const bool deciphered = context && EVP_PKEY_decrypt_init(context.get()) == 1 &&
                            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
                            rejectBadPaddingExplicitly(context.get()) &&
                            EVP_PKEY_decrypt(context.get(), plain.data(), &size, cipherText.data(),
                                             cipherText.size()) == 1;
    ERR_clear_error();
    plain.resize(deciphered ? size : 0);
    return plain;
}

EVP_PKEY* AgentKey::loadAgentPrivateKey() {
    if (!key_) {
        if (const auto record =
                platform::readSecretFile(common::agentKeyBlobFile(), common::AgentKeyBlob::kSize)) {
            key_ = common::AgentKeyBlob::unwrap(*record);
        }
    }
    return key_.get();
}

}  // namespace sc

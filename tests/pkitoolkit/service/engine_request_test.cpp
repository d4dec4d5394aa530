// The engines encode the manager's requests as the manager's kit does. Its own program, since it
// holds both the kit and the PKI toolkit.
#include <gmock/gmock.h>

#include "keystead/kit/ocsp.h"
#include "keystead/kit/time_stamp.h"
#include "pkitoolkit/src/service/engine/ocsp_engine.h"
#include "pkitoolkit/src/service/engine/tsp_engine.h"

namespace {

using keystead::kit::ByteString;
using keystead::kit::Digest;

// Both encoders get the same fields and must agree byte for byte, so a change of field order,
// defaults or integer form in either one shows here.
TEST(TspEngineRequest, HasTheBytesOfTheManagersRequest) {
    // The hashes need not have the length of their digest, as "00ff" for SHA-256 shows. The first
    // nonce byte matters because a DER INTEGER whose top bit is set needs a leading zero to stay
    // positive: 80 becomes 00 80, while 7f stays as it is.
    const struct {
        Digest digest;
        const char* hash;
        const char* policy;
        const char* nonce;
    } cases[] = {
        {Digest::Sha1, "a9993e364706816aba3e25717850c26c9cd0d89d", "1.2.410.999999.3.2",
         "0102030405060708090a0b0c0d0e0f10"},
        {Digest::Md5, "900150983cd24fb0d6963f7d28e17f72", "", "7f0102030405060708090a0b0c0d0e0f"},
        {Digest::Sha256, "00ff", "1.2.3.4", "8a01020304050607"},
        {Digest::Has160, "01", "", "80"},
    };
    // The hex literals are dereferenced without a check, so a new row must hold an even number of
    // valid digits.
    for (const auto& [digest, hash, policy, nonce] : cases) {
        const platform::Bytes hashBytes = *platform::fromHex(hash);
        const platform::Bytes nonceBytes = *platform::fromHex(nonce);
        const keystead::kit::tsp::Request kit{digest, ByteString(hashBytes), policy,
                                              ByteString(nonceBytes)};
        const auto engine =
            pkitoolkit::engine::tsp::encodeRequest({std::string(keystead::kit::digestOid(digest)),
                                                    true,
                                                    hashBytes,
                                                    policy,
                                                    nonceBytes,
                                                    true,
                                                    {}});
        ASSERT_TRUE(engine) << engine.failure().detail;
        EXPECT_EQ(platform::toHex(*engine), platform::toHex(kit.encode().view())) << hash;
    }
}

// Unsigned, since the kit signs with its own keys.
TEST(OcspEngineRequest, HasTheBytesOfTheManagersRequest) {
    // The serial keeps its leading zero, since c1 alone would read as a negative INTEGER.
    const keystead::kit::ocsp::CertId id{ByteString(*platform::fromHex("0a0b0c")),
                                         ByteString(*platform::fromHex("0d0e0f")),
                                         ByteString(*platform::fromHex("00c1"))};
    const platform::Bytes nonce = *platform::fromHex("0102030405060708");
    const auto kit = keystead::kit::ocsp::makeRequest(id, nonce, std::nullopt);

    // The two bytes are the OCTET STRING tag and the length 8, so they fit only a nonce of eight
    // bytes. The kit is given the bare nonce, while the engine takes the extension value ready
    // encoded.
    platform::Bytes nonceValue = *platform::fromHex("0408");
    nonceValue.insert(nonceValue.end(), nonce.begin(), nonce.end());
    namespace ocsp = pkitoolkit::engine::ocsp;
    // The fields repeat what the kit chooses by itself, SHA-1 and two extensions. Their order
    // counts, as the encodings are compared whole.
    const ocsp::Request request{
        {},
        {{{std::string(keystead::kit::digestOid(Digest::Sha1)), true,
           platform::toBytes(id.issuerNameHash.view()), platform::toBytes(id.issuerKeyHash.view()),
           platform::toBytes(id.serialNumber.view())},
          {}}},
        {{"1.3.6.1.5.5.7.48.1.2", nonceValue},
         {"1.3.6.1.5.5.7.48.1.4", *platform::fromHex("300b06092b0601050507300101")}}};
    const auto engine = ocsp::encodeRequest(request);
    ASSERT_TRUE(engine) << engine.failure().detail;
    EXPECT_EQ(platform::toHex(*engine), platform::toHex(kit.view()));
}

}  // namespace

// Paths among certificates from outside. The input is a DER SEQUENCE of certificates: the target,
// then CA certificates, of which the last is also trusted. Every path found is validated at the
// target's notBefore, as a certificate of any purpose and as a list's issuer.

#include "keystead/kit/certification_path.h"
#include "keystead/kit/error.h"
#include "keystead/kit/lists.h"

namespace {

using namespace keystead::kit;

void validateAll(const std::vector<Certificate>& certificates) {
    const Certificate& target = certificates.front();
    const std::span<const Certificate> cas(certificates.begin() + 1, certificates.end());
    const int64_t time = target.notBefore();
    for (const CertificationPath& path :
         CertificationPath::build(target, cas, cas.last(cas.empty() ? 0 : 1), time)) {
        for (const Purpose purpose : {Purpose::Any, Purpose::CrlIssuer}) {
            std::ignore = path.validate({.time = time, .purpose = purpose, .explicitPolicy = true});
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keystead::kit::succeeds([&] {
        const auto certificates = readCaList({data, size});
        if (!certificates.empty()) {
            validateAll(certificates);
        }
    });
    return 0;
}

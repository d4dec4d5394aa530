#include "keystead/cltk/cmp/records.h"

#include "keystead/cltk/api_call.h"

namespace keystead::cltk {

IdentityInput identityInput(const char* idn, const char* caKmCertificateLocation) {
    return {idn ? idn : "", caKmCertificateLocation ? caKmCertificateLocation : ""};
}

CmpItems itemsOfPairs(const CLTK_BINSTR* pSignCert, const CLTK_BINSTR* pSignPriKey,
                      const CLTK_BINSTR* pKMCert, const CLTK_BINSTR* pKMPriKey) {
    CmpItems items;
    const auto add = [&](std::string_view type, const CLTK_BINSTR* certificate,
                         const CLTK_BINSTR* key, const std::string& request) {
        if (!viewOf(certificate).empty()) {
            items.push_back({std::string(type), ByteString(viewOf(certificate)),
                             ByteString(requireInput(key, request))});
        }
    };
    add(kSignType, pSignCert, pSignPriKey, "서명용 개인키를 지정해 주세요."_ko);
    add(kKmType, pKMCert, pKMPriKey, "키분배용 개인키를 지정해 주세요."_ko);
    return items;
}

void outputPairs(const CmpItems& items, CLTK_BINSTR* pSignCert, CLTK_BINSTR* pSignPriKey,
                 CLTK_BINSTR* pKMCert, CLTK_BINSTR* pKMPriKey) {
    for (const CmpItem& item : items) {
        if (item.type == kSignType) {
            setOutput(pSignCert, item.certificate, "pSignCert");
            setOutput(pSignPriKey, item.key, "pSignPriKey");
        } else {
            ensure(item.type == kKmType, kErrSpecialCertificateIssued);
            setOutput(pKMCert, item.certificate, "pKMCert");
            setOutput(pKMPriKey, item.key, "pKMPriKey");
        }
    }
}

}  // namespace keystead::cltk

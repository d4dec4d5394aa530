#include "keystead/cltk/pkcs11_cmp.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cmp/records.h"
#include "keystead/cltk/pkcs11/key_places.h"
#include "keystead/cltk/pkcs11/operations.h"
#include "keystead/support/client_log.h"

using namespace keystead;
using namespace keystead::cltk;
using namespace keystead::cltk::pkcs11;

namespace {

CaAddress requireAddress(const char* host, int port) {
    requireText(host, "Select IP(pszIP) of CA.");
    if (port == 0) {
        throw ApiError(kErrBadArgument, "Select Port(nPort) of CA.");
    }
    return {host, port};
}

// Before the exchange, because afterwards a key that cannot be handed over would be lost.
void requireOutputs(std::initializer_list<std::pair<const CLTK_BINSTR*, const char*>> outputs) {
    for (const auto& [record, name] : outputs) {
        if (!record) {
            throw ApiError(kErrBadArgument,
                           platform::printfFormat("CLTK_BINSTR_SetData : %s", name));
        }
    }
}

CmpItems itemsOfKeyIds(const CLTK_BINSTR* signKeyId, const CLTK_BINSTR* kmKeyId) {
    CmpItems items;
    for (const auto& [type, keyId] : {std::pair(kSignType, signKeyId), {kKmType, kmKeyId}}) {
        if (!viewOf(keyId).empty()) {
            items.push_back({std::string(type), ByteString(viewOf(keyId)), {}});
        }
    }
    return items;
}

void outputKeyIds(const CmpItems& items, CLTK_BINSTR* signKeyId, CLTK_BINSTR* kmKeyId) {
    const auto keyIdOf = [&](std::string_view type) {
        const CmpItem* item = findItem(items, type);
        return item ? item->certificate.view() : ByteView();
    };
    setOutput(signKeyId, keyIdOf(kSignType), "pSignKeyID");
    setOutput(kmKeyId, keyIdOf(kKmType), "pKMKeyID");
}

// The pairs that an update puts on the token: fresh ones, or the held ones as `Kept` takes them.
template <class Kept>
std::unique_ptr<NewKeys> successors(CCryptoki& token, int nNewKey, const CmpItems& held) {
    if (wantsNewKeys(nNewKey)) {
        return std::make_unique<NewKeysOnToken>(token);
    }
    return std::make_unique<Kept>(token, held);
}

}  // namespace

int CLTK_PKCS11_CMP_CertRequest(CLTK_API_CTX* ctx, const char* pszIP, int nPort,
                                const char* pszRefNum, const char* pszAuthCode, const char* pszIDN,
                                const char* pszCaKmCertURL, CLTK_BINSTR* pSignKeyID,
                                CLTK_BINSTR* pKMKeyID) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireAddress(pszIP, nPort);
        NewKeysOnToken keys(loggedIn(ctx->pCryptoki));
        requireOutputs({{pSignKeyID, "pSignKeyID"}, {pKMKeyID, "pKMKeyID"}});
        const Enrolment enrolment{pszRefNum ? pszRefNum : "", pszAuthCode ? pszAuthCode : ""};
        const Issued issued =
            certRequest(*ctx, ca, enrolment, identityInput(pszIDN, pszCaKmCertURL), keys);
        outputKeyIds(issued.items, pSignKeyID, pKMKeyID);
        for (const CmpItem& item : issued.items) {
            ensure(item.type == kSignType || item.type == kKmType, kErrSpecialCertificateIssued);
        }
    });
}

int CLTK_PKCS11_CMP_CertUpdate(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                               const char* pszIDN, const char* pszCaKmCertURL,
                               CLTK_BINSTR* pSignKeyID, CLTK_BINSTR* pKMKeyID) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireAddress(pszIP, nPort);
        CCryptoki& token = loggedIn(ctx->pCryptoki);
        requireOutputs({{pSignKeyID, "pSignKeyID"}, {pKMKeyID, "pKMKeyID"}});
        const CmpItems items = itemsOfKeyIds(pSignKeyID, pKMKeyID);
        HeldKeysOnToken held(token);
        const auto keys = successors<KeysKeptOnToken>(token, nNewKey, items);
        const Issued issued =
            certUpdate(*ctx, ca, identityInput(pszIDN, pszCaKmCertURL), items, held, *keys);
        outputKeyIds(issued.items, pSignKeyID, pKMKeyID);
    });
}

int CLTK_PKCS11_CMP_CertUpdate2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                                int nDirection, const char* pszIDN, const char* pszCaKmCertURL,
                                CLTK_BINSTR* pSignCert, CLTK_BINSTR* pSignPriKey,
                                CLTK_BINSTR* pKMCert, CLTK_BINSTR* pKMPriKey,
                                CLTK_BINSTR* pSignKeyID, CLTK_BINSTR* pKMKeyID) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireAddress(pszIP, nPort);
        if (nDirection != CLTK_MOVE_TO_TOKEN && !wantsNewKeys(nNewKey)) {
            throw ApiError(kErrBadArgument, "Can't move privateKey in Token.");
        }
        CCryptoki& token = loggedIn(ctx->pCryptoki);
        const IdentityInput identity = identityInput(pszIDN, pszCaKmCertURL);
        if (nDirection == CLTK_MOVE_TO_TOKEN) {
            const CmpItems items = itemsOfPairs(pSignCert, pSignPriKey, pKMCert, pKMPriKey);
            requireOutputs({{pSignKeyID, "pSignKeyID"}, {pKMKeyID, "pKMKeyID"}});
            HeldKeysInMemory held;
            const auto keys = successors<KeysMovedToToken>(token, nNewKey, items);
            outputKeyIds(certUpdate(*ctx, ca, identity, items, held, *keys).items, pSignKeyID,
                         pKMKeyID);
        } else {
            requireOutputs({{pSignCert, "pSignCert"},
                            {pSignPriKey, "pSignPriKey"},
                            {pKMCert, "pKMCert"},
                            {pKMPriKey, "pKMPriKey"}});
            const CmpItems items = itemsOfKeyIds(pSignKeyID, pKMKeyID);
            HeldKeysOnToken held(token);
            NewKeysInMemory keys;
            outputPairs(certUpdate(*ctx, ca, identity, items, held, keys).items, pSignCert,
                        pSignPriKey, pKMCert, pKMPriKey);
        }
    });
}

int CLTK_PKCS11_CMP_CertRevoke(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nReason,
                               const CLTK_BINSTR* pSignKeyID, const CLTK_BINSTR* pKMKeyID) {
    return apiCall(ctx, __func__, [&] {
        WriteClientLog("CLTK_PKCS11_CMP_CertRevoke Start");
        const CaAddress ca = requireAddress(pszIP, nPort);
        HeldKeysOnToken held(loggedIn(ctx->pCryptoki));
        certRevoke(*ctx, ca, nReason, itemsOfKeyIds(pSignKeyID, pKMKeyID), held);
        WriteClientLog("CLTK_PKCS11_CMP_CertRevoke End");
    });
}

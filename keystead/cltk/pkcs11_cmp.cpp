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

CaAddress requireAddress(std::string_view host, int port) {
    if (host.empty()) {
        throw ApiError(kErrBadArgument, "Select IP(pszIP) of CA.");
    }
    if (port == 0) {
        throw ApiError(kErrBadArgument, "Select Port(nPort) of CA.");
    }
    return {std::string(host), port};
}

CaAddress requireAddress(const char* host, int port) {
    return requireAddress(std::string_view(host ? host : ""), port);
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

CmpItems itemsOfKeyIds(ByteView signKeyId, ByteView kmKeyId) {
    CmpItems items;
    for (const auto& [type, keyId] : {std::pair(kSignType, signKeyId), {kKmType, kmKeyId}}) {
        if (!keyId.empty()) {
            items.push_back({std::string(type), ByteString(keyId), {}});
        }
    }
    return items;
}

CmpItems itemsOfKeyIds(const CLTK_BINSTR* signKeyId, const CLTK_BINSTR* kmKeyId) {
    return itemsOfKeyIds(viewOf(signKeyId), viewOf(kmKeyId));
}

TokenKeyIds keyIdsOf(const CmpItems& items) {
    const auto keyIdOf = [&](std::string_view type) {
        const CmpItem* item = findItem(items, type);
        return item ? item->certificate : ByteString();
    };
    return {keyIdOf(kSignType), keyIdOf(kKmType)};
}

void outputKeyIds(const TokenKeyIds& keyIds, CLTK_BINSTR* signKeyId, CLTK_BINSTR* kmKeyId) {
    setOutput(signKeyId, keyIds.signKeyId.view(), "pSignKeyID");
    setOutput(kmKeyId, keyIds.kmKeyId.view(), "pKMKeyID");
}

void outputKeyIds(const CmpItems& items, CLTK_BINSTR* signKeyId, CLTK_BINSTR* kmKeyId) {
    outputKeyIds(keyIdsOf(items), signKeyId, kmKeyId);
}

// The pairs that an update puts on the token: fresh ones, or the held ones as `Kept` takes them.
template <class Kept>
std::unique_ptr<NewKeys> successors(CCryptoki& token, int nNewKey, const CmpItems& held) {
    if (wantsNewKeys(nNewKey)) {
        return std::make_unique<NewKeysOnToken>(token);
    }
    return std::make_unique<Kept>(token, held);
}

void requireStandardTypes(const CmpItems& items) {
    for (const CmpItem& item : items) {
        ensure(item.type == kSignType || item.type == kKmType, kErrSpecialCertificateIssued);
    }
}

Issued requestToToken(CLTK_API_CTX& ctx, const CmpAuthority& authority,
                      std::string_view referenceNumber, std::string_view authorisationCode) {
    const CaAddress ca = requireAddress(authority.host, authority.port);
    NewKeysOnToken keys(loggedIn(ctx.pCryptoki));
    return certRequest(ctx, ca, {referenceNumber, authorisationCode}, authority.identity, keys);
}

Issued updateOnToken(CLTK_API_CTX& ctx, const CmpAuthority& authority, int newKey,
                     const TokenKeyIds& held) {
    const CaAddress ca = requireAddress(authority.host, authority.port);
    CCryptoki& token = loggedIn(ctx.pCryptoki);
    const CmpItems items = itemsOfKeyIds(held.signKeyId, held.kmKeyId);
    HeldKeysOnToken heldKeys(token);
    const auto keys = successors<KeysKeptOnToken>(token, newKey, items);
    return certUpdate(ctx, ca, authority.identity, items, heldKeys, *keys);
}

}  // namespace

TokenKeyIds cltk::requestCertificatesOnToken(CLTK_API_CTX& ctx, const CmpAuthority& authority,
                                             std::string_view referenceNumber,
                                             std::string_view authorisationCode) {
    const Issued issued = requestToToken(ctx, authority, referenceNumber, authorisationCode);
    requireStandardTypes(issued.items);
    return keyIdsOf(issued.items);
}

TokenKeyIds cltk::updateCertificatesOnToken(CLTK_API_CTX& ctx, const CmpAuthority& authority,
                                            int newKey, const TokenKeyIds& held) {
    return keyIdsOf(updateOnToken(ctx, authority, newKey, held).items);
}

void cltk::revokeCertificatesOnToken(CLTK_API_CTX& ctx, const CmpAuthority& authority, int reason,
                                     const TokenKeyIds& held) {
    WriteClientLog("CLTK_PKCS11_CMP_CertRevoke Start");
    const CaAddress ca = requireAddress(authority.host, authority.port);
    HeldKeysOnToken heldKeys(loggedIn(ctx.pCryptoki));
    certRevoke(ctx, ca, reason, itemsOfKeyIds(held.signKeyId, held.kmKeyId), heldKeys);
    WriteClientLog("CLTK_PKCS11_CMP_CertRevoke End");
}

int CLTK_PKCS11_CMP_CertRequest(CLTK_API_CTX* ctx, const char* pszIP, int nPort,
                                const char* pszRefNum, const char* pszAuthCode, const char* pszIDN,
                                const char* pszCaKmCertURL, CLTK_BINSTR* pSignKeyID,
                                CLTK_BINSTR* pKMKeyID) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireAddress(pszIP, nPort);
        loggedIn(ctx->pCryptoki);
        requireOutputs({{pSignKeyID, "pSignKeyID"}, {pKMKeyID, "pKMKeyID"}});
        const Issued issued =
            requestToToken(*ctx, {ca.host, nPort, identityInput(pszIDN, pszCaKmCertURL)},
                           pszRefNum ? pszRefNum : "", pszAuthCode ? pszAuthCode : "");
        // The key IDs go out even when a certificate of another type makes the call fail.
        outputKeyIds(issued.items, pSignKeyID, pKMKeyID);
        requireStandardTypes(issued.items);
    });
}

int CLTK_PKCS11_CMP_CertUpdate(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                               const char* pszIDN, const char* pszCaKmCertURL,
                               CLTK_BINSTR* pSignKeyID, CLTK_BINSTR* pKMKeyID) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireAddress(pszIP, nPort);
        loggedIn(ctx->pCryptoki);
        requireOutputs({{pSignKeyID, "pSignKeyID"}, {pKMKeyID, "pKMKeyID"}});
        const TokenKeyIds held{ByteString(viewOf(pSignKeyID)), ByteString(viewOf(pKMKeyID))};
        outputKeyIds(
            updateCertificatesOnToken(*ctx, {ca.host, nPort, identityInput(pszIDN, pszCaKmCertURL)},
                                      nNewKey, held),
            pSignKeyID, pKMKeyID);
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
        revokeCertificatesOnToken(*ctx, {pszIP ? pszIP : "", nPort, {}}, nReason,
                                  {ByteString(viewOf(pSignKeyID)), ByteString(viewOf(pKMKeyID))});
    });
}

/*
 * Checks the arguments of the CMP calls, turns them into items, runs the exchange with keys held
 * in memory, and writes the results back. The exported functions wrap their work in apiCall; those
 * ending in 2 pass object sets to the internal functions for requests, updates and revocations,
 * while the others work on separate signing and key management pairs. Arguments are checked before
 * the exchange begins, because its effect at the CA outlasts a local failure. Outputs are written
 * only after the exchange has returned.
 */
#include "keystead/cltk/cmp.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cmp/records.h"
#include "keystead/kit/lists.h"

using namespace keystead;
using namespace keystead::cltk;

namespace {

// Zero is the one port refused here. The host is copied, so the address does not depend on the
// caller's text.
CaAddress requireCa(std::string_view host, int port) {
    if (host.empty()) {
        throw ApiError(kErrBadArgument, "CA의 IP를 지정해 주세요."_ko);
    }
    if (port == 0) {
        throw ApiError(kErrBadArgument, "CA의 Port를 지정해 주세요."_ko);
    }
    return {std::string(host), port};
}

// A string_view must not be built from a null pointer, so null becomes empty text and gets the
// same error as an empty host.
CaAddress requireCa(const char* host, int port) {
    return requireCa(std::string_view(host ? host : ""), port);
}

// Returns the view it was given, so the caller's text must outlive the result. `request` is the
// message shown when the text is missing.
std::string_view requireGiven(std::string_view text, const std::string& request) {
    if (text.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return text;
}

ByteView requireData(ByteView data, const std::string& request) {
    if (data.empty()) {
        throw ApiError(kErrBadArgument, request);
    }
    return data;
}

// Braced initialisers are evaluated from left to right, so when both texts are missing, the
// reference number is the one reported.
Enrolment requireEnrolment(std::string_view referenceNumber, std::string_view authorisationCode) {
    return {requireGiven(referenceNumber, "참조번호를 지정해 주세요."_ko),
            requireGiven(authorisationCode, "인가코드를 지정해 주세요."_ko)};
}

Enrolment requireEnrolment(const char* referenceNumber, const char* authorisationCode) {
    return requireEnrolment(std::string_view(referenceNumber ? referenceNumber : ""),
                            std::string_view(authorisationCode ? authorisationCode : ""));
}

// Joins three parallel sets by position, with the type set deciding how many items there are. Too
// few certificates are an error and surplus ones are ignored, while missing keys become empty:
// three types with three certificates and two keys give three items, the last without a key.
CmpItems itemsOfSets(ByteView typeSet, ByteView certificateSet, ByteView keySet) {
    const auto read = [](ByteView set) {
        return plainStep(kErrBadObjectSet, [&] { return kit::readObjectSet(set); });
    };
    const auto types = read(requireData(typeSet, "인증서 종류를 지정해 주세요."_ko));
    const auto certificates = read(certificateSet);
    const auto keys = read(keySet);
    if (certificates.size() < types.size()) {
        throw ApiError(kErrBadArgument, "인증서를 지정해 주세요."_ko);
    }
    CmpItems items;
    for (size_t i = 0; i < types.size(); ++i) {
        items.push_back(
            {types[i].str(), certificates[i], i < keys.size() ? keys[i] : ByteString()});
    }
    return items;
}

// Splits the items into parallel sets again. Each set is filled in the order of the items, so
// position i means the same item in all three, as itemsOfSets expects when the sets come back for
// an update.
CmpSets setsOf(const Issued& issued) {
    const auto setOf = [&](auto member) {
        std::vector<ByteString> objects;
        for (const CmpItem& item : issued.items) {
            objects.emplace_back(item.*member);
        }
        return kit::makeObjectSet(objects);
    };
    return {setOf(&CmpItem::type), setOf(&CmpItem::certificate), setOf(&CmpItem::key),
            issued.caPubs};
}

void outputSets(const CmpSets& sets, CLTK_BINSTR* pTypes, CLTK_BINSTR* pCerts,
                CLTK_BINSTR* pPriKeys, CLTK_BINSTR* pCaPubs) {
    setOutput(pTypes, sets.types.view(), "pTypes");
    setOutput(pCerts, sets.certificates.view(), "pCerts");
    setOutput(pPriKeys, sets.keys.view(), "pPriKeys");
    // Without a CA list from the CA, the caller's record is not touched, so it keeps whatever it
    // held before the call.
    if (!sets.caPubs.empty()) {
        setOutput(pCaPubs, sets.caPubs.view(), "pCaPubs");
    }
}

void outputCaPubs(const Issued& issued, CLTK_BINSTR* pCaPubs) {
    if (!issued.caPubs.empty()) {
        setOutput(pCaPubs, issued.caPubs, "pCaPubs");
    }
}

// `newKeys` lives only for this call; the private keys reach the caller through the returned
// items.
Issued requestInMemory(CLTK_API_CTX& ctx, const CaAddress& ca, const Enrolment& enrolment,
                       const IdentityInput& identity) {
    NewKeysInMemory newKeys;
    return certRequest(ctx, ca, enrolment, identity, newKeys);
}

Issued updateInMemory(CLTK_API_CTX& ctx, const CaAddress& ca, int nNewKey,
                      const IdentityInput& identity, const CmpItems& items) {
    HeldKeysInMemory heldKeys;
    // Without new keys, the key store is built from the held items, so the new certificates are
    // for the keys the caller already has.
    NewKeysInMemory newKeys = wantsNewKeys(nNewKey) ? NewKeysInMemory() : NewKeysInMemory(items);
    return certUpdate(ctx, ca, identity, items, heldKeys, newKeys);
}

}  // namespace

// Throws before assigning, so a wrong value leaves the context's earlier choice in force.
void cltk::setCmpProtocol(CLTK_API_CTX& ctx, int protocol) {
    if (protocol != CLTK_CMP_TCP && protocol != CLTK_CMP_HTTP) {
        throw ApiError(kErrBadArgument, "사용할 프로토콜 종류이 값이 잘못되었습니다."_ko);
    }
    ctx.nCmpProtocol = protocol;
}

CmpSets cltk::requestCertificates(CLTK_API_CTX& ctx, const CmpAuthority& authority,
                                  std::string_view referenceNumber,
                                  std::string_view authorisationCode) {
    const CaAddress ca = requireCa(authority.host, authority.port);
    const Enrolment enrolment = requireEnrolment(referenceNumber, authorisationCode);
    return setsOf(requestInMemory(ctx, ca, enrolment, authority.identity));
}

// `held.caPubs` is not read. The views taken here point into `held`, which must therefore stay
// unchanged until the update returns.
CmpSets cltk::updateCertificates(CLTK_API_CTX& ctx, const CmpAuthority& authority, int newKey,
                                 const CmpSets& held) {
    const CaAddress ca = requireCa(authority.host, authority.port);
    const ByteView certificates =
        requireData(held.certificates, "갱신할 인증서를 지정해 주세요."_ko);
    const ByteView keys = requireData(held.keys, "갱신할 개인키를 지정해 주세요."_ko);
    return setsOf(updateInMemory(ctx, ca, newKey, authority.identity,
                                 itemsOfSets(held.types, certificates, keys)));
}

// The identity in `authority` is not used, so callers may leave it empty.
void cltk::revokeCertificates(CLTK_API_CTX& ctx, const CmpAuthority& authority, int reason,
                              const CmpSets& held) {
    const CaAddress ca = requireCa(authority.host, authority.port);
    const ByteView certificates = requireData(held.certificates, "인증서를 지정해 주세요."_ko);
    const ByteView keys = requireData(held.keys, "개인키를 지정해 주세요."_ko);
    HeldKeysInMemory heldKeys;
    certRevoke(ctx, ca, reason, itemsOfSets(held.types, certificates, keys), heldKeys);
}

int CLTK_CMP_SetProtocol(CLTK_API_CTX* ctx, int nProtocol) {
    // `__func__` is passed from outside the lambda, since within it the name would be that of the
    // lambda's call operator.
    return apiCall(ctx, __func__, [&] { setCmpProtocol(*ctx, nProtocol); });
}

int CLTK_CMP_CertRequest(CLTK_API_CTX* ctx, const char* pszIP, int nPort, const char* pszRefNum,
                         const char* pszAuthCode, const char* pszIDN, const char* pszCaKmCertURL,
                         CLTK_BINSTR* pSignCert, CLTK_BINSTR* pSignPriKey, CLTK_BINSTR* pKMCert,
                         CLTK_BINSTR* pKMPriKey, CLTK_BINSTR* pCaPubs) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireCa(pszIP, nPort);
        const Enrolment enrolment = requireEnrolment(pszRefNum, pszAuthCode);
        // Output records are checked before the exchange, as a certificate issued by the CA could
        // not be handed over if one of them were missing.
        requireOutput(pSignCert, "pSignCert");
        requireOutput(pSignPriKey, "pSignPriKey");
        requireOutput(pKMCert, "pKMCert");
        requireOutput(pKMPriKey, "pKMPriKey");
        requireOutput(pCaPubs, "pCaPubs");
        const Issued issued =
            requestInMemory(*ctx, ca, enrolment, identityInput(pszIDN, pszCaKmCertURL));
        outputPairs(issued.items, pSignCert, pSignPriKey, pKMCert, pKMPriKey);
        outputCaPubs(issued, pCaPubs);
    });
}

int CLTK_CMP_CertRequest2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, const char* pszRefNum,
                          const char* pszAuthCode, const char* pszIDN, const char* pszCaKmCertURL,
                          CLTK_BINSTR* pTypes, CLTK_BINSTR* pCerts, CLTK_BINSTR* pPriKeys,
                          CLTK_BINSTR* pCaPubs) {
    return apiCall(ctx, __func__, [&] {
        // requestCertificates checks the address and the enrolment again. Doing it here first
        // keeps the order of errors the same as in CLTK_CMP_CertRequest: address, enrolment, then
        // outputs.
        const CaAddress ca = requireCa(pszIP, nPort);
        const Enrolment enrolment = requireEnrolment(pszRefNum, pszAuthCode);
        requireOutput(pTypes, "pTypes");
        requireOutput(pCerts, "pCerts");
        requireOutput(pPriKeys, "pPriKeys");
        requireOutput(pCaPubs, "pCaPubs");
        const CmpSets sets =
            requestCertificates(*ctx, {ca.host, nPort, identityInput(pszIDN, pszCaKmCertURL)},
                                enrolment.referenceNumber, enrolment.authorisationCode);
        outputSets(sets, pTypes, pCerts, pPriKeys, pCaPubs);
    });
}

int CLTK_CMP_CertUpdate(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                        const char* pszIDN, const char* pszCaKmCertURL, CLTK_BINSTR* pSignCert,
                        CLTK_BINSTR* pSignPriKey, CLTK_BINSTR* pKMCert, CLTK_BINSTR* pKMPriKey,
                        CLTK_BINSTR* pCaPubs) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireCa(pszIP, nPort);
        requireOutput(pCaPubs, "pCaPubs");
        const Issued issued =
            updateInMemory(*ctx, ca, nNewKey, identityInput(pszIDN, pszCaKmCertURL),
                           itemsOfPairs(pSignCert, pSignPriKey, pKMCert, pKMPriKey));
        outputPairs(issued.items, pSignCert, pSignPriKey, pKMCert, pKMPriKey);
        outputCaPubs(issued, pCaPubs);
    });
}

int CLTK_CMP_CertUpdate2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nNewKey,
                         const char* pszIDN, const char* pszCaKmCertURL, CLTK_BINSTR* pTypes,
                         CLTK_BINSTR* pCerts, CLTK_BINSTR* pPriKeys, CLTK_BINSTR* pCaPubs) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireCa(pszIP, nPort);
        // The types are not checked here. An empty type set is refused later, in itemsOfSets, so
        // missing certificates, keys or a missing pCaPubs are reported first.
        const ByteView certificates = requireInput(pCerts, "갱신할 인증서를 지정해 주세요."_ko);
        const ByteView keys = requireInput(pPriKeys, "갱신할 개인키를 지정해 주세요."_ko);
        requireOutput(pCaPubs, "pCaPubs");
        const CmpSets sets = updateCertificates(
            *ctx, {ca.host, nPort, identityInput(pszIDN, pszCaKmCertURL)}, nNewKey,
            {ByteString(viewOf(pTypes)), ByteString(certificates), ByteString(keys), {}});
        outputSets(sets, pTypes, pCerts, pPriKeys, pCaPubs);
    });
}

int CLTK_CMP_CertRevoke(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nReason,
                        const CLTK_BINSTR* pSignCert, const CLTK_BINSTR* pSignPriKey,
                        const CLTK_BINSTR* pKMCert, const CLTK_BINSTR* pKMPriKey) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireCa(pszIP, nPort);
        // Revocation returns no certificates or keys, so it needs the held keys but no store for
        // new ones.
        HeldKeysInMemory heldKeys;
        certRevoke(*ctx, ca, nReason, itemsOfPairs(pSignCert, pSignPriKey, pKMCert, pKMPriKey),
                   heldKeys);
    });
}

int CLTK_CMP_CertRevoke2(CLTK_API_CTX* ctx, const char* pszIP, int nPort, int nReason,
                         const CLTK_BINSTR* pTypes, const CLTK_BINSTR* pCerts,
                         const CLTK_BINSTR* pPriKeys) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireCa(pszIP, nPort);
        const ByteView certificates = requireCertificate(pCerts);
        const ByteView keys = requirePrivateKey(pPriKeys);
        revokeCertificates(
            *ctx, {ca.host, nPort, {}}, nReason,
            {ByteString(viewOf(pTypes)), ByteString(certificates), ByteString(keys), {}});
    });
}

int CLTK_CMP_CertRecovery(CLTK_API_CTX* ctx, const char* pszIP, int nPort, const char* pszRefNum,
                          const char* pszAuthCode, const CLTK_BINSTR* pSignCert,
                          const CLTK_BINSTR* pSignPriKey, CLTK_BINSTR* pKMCert,
                          CLTK_BINSTR* pKMPriKey) {
    return apiCall(ctx, __func__, [&] {
        const CaAddress ca = requireCa(pszIP, nPort);
        const Enrolment enrolment = requireEnrolment(pszRefNum, pszAuthCode);
        // front() below needs at least one item, so the signing certificate must be present before
        // the pair is read.
        requireInput(pSignCert, "서명용 인증서를 지정해 주세요."_ko);
        const CmpItem signing = itemsOfPairs(pSignCert, pSignPriKey, nullptr, nullptr).front();
        requireOutput(pKMCert, "pKMCert");
        requireOutput(pKMPriKey, "pKMPriKey");
        // Recovery yields a single item for the key management records, hence the null signing
        // outputs. No CA list is returned.
        outputPairs({certRecovery(*ctx, ca, enrolment, signing)}, nullptr, nullptr, pKMCert,
                    pKMPriKey);
    });
}

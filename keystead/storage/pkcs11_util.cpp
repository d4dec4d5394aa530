#include "keystead/storage/pkcs11_util.h"

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/library_loader.h"
#include "keystead/cltk/pkcs11/operations.h"
#include "keystead/cltk/pkcs11/request_keys.h"

namespace keystead {

using namespace cltk;

namespace {

// What follows the mark in a failure of the kit.
std::string_view kitDetail(std::string_view text) {
    constexpr std::string_view kMark = "<kitlib> ";
    const size_t position = text.find(kMark);
    return position == std::string_view::npos ? "" : text.substr(position + kMark.size());
}

// A byte string as the output record of an operation; it is assigned when the record was filled.
class OutputTo {
public:
    explicit OutputTo(ByteString* target) : target_(target) {}
    ~OutputTo() {
        if (record_.data) {
            *target_ = record_.bytes();
        }
    }

    operator CLTK_BINSTR*() { return target_ ? &record_ : nullptr; }

private:
    ByteString* target_;
    Output record_;
};

}  // namespace

int CPKCS11Util::SetErrorInfo(int code, const char* operation, std::string_view text, int detail,
                              std::string_view detailText) {
    m_ErrorInfo.setCode(code);
    m_ErrorInfo.setDetail(detail);
    m_ErrorInfo.message = platform::printfFormat("[CPKCS11Util::%s] %s", operation, text);
    m_ErrorInfo.detailMessage = detailText;
    return code;
}

int CPKCS11Util::run(const char* operation, const std::function<void()>& body) {
    try {
        body();
        return kOk;
    } catch (const std::exception&) {
        const ApiError error = currentError();
        m_strLastError = error.what();
        return SetErrorInfo(error.code(), operation, m_strLastError, 0, kitDetail(m_strLastError));
    }
}

int CPKCS11Util::runFor(const char* function, const std::function<void()>& body) {
    const int result = run(function, body);
    if (result != kOk) {
        m_ErrorInfo.message = platform::printfFormat("[%s] %s", function, m_strLastError);
    }
    return result;
}

CCryptoki& CPKCS11Util::loadedToken(const char* name) const {
    if (!m_pCryptoki) {
        throw ApiError(kErrOutOfMemory,
                       platform::printfFormat("메모리를(%s) 할당하는데 실패하였습니다."_ko, name));
    }
    return *m_pCryptoki;
}

int CPKCS11Util::LoadDriver(std::string_view path) {
    std::shared_ptr<platform::SharedLibrary> library;
    try {
        library = loadLibrary(path);
    } catch (const ApiError& error) {
        return error.code();
    }
    if (!m_hModule || m_hModule->identity() != library->identity()) {
        UnloadDriver();
        m_hModule = library;
    }
    if (!m_pCryptoki) {
        m_pCryptoki = std::make_shared<CCryptoki>(m_hModule);
    }
    return kOk;
}

int CPKCS11Util::UnloadDriver() {
    m_nSlotID = 0;
    m_pCryptoki.reset();
    m_hModule.reset();
    return kOk;
}

int CPKCS11Util::InitToken(const char* pszSoPIN, const char* pszUserPIN) {
    return run(__func__, [&] {
        if (!m_pCryptoki) {
            m_pCryptoki = std::make_shared<CCryptoki>(m_hModule);
        }
        pkcs11::initToken(m_pCryptoki, pszSoPIN, pszUserPIN);
    });
}

int CPKCS11Util::GetSlotList(uint32_t* pSlotList, int* pCount) {
    return run(__func__, [&] {
        pkcs11::getSlotList(loadedToken("CPKCS11Util::m_pCryptoki"), pSlotList, pCount);
    });
}

int CPKCS11Util::OpenSession(const char* pszUserPIN) {
    return run(__func__,
               [&] { pkcs11::openFirstSlot(loadedToken("pCtx->pCryptoki"), pszUserPIN); });
}

int CPKCS11Util::OpenSession_Kind(const char* pszUserPIN, int TokenName) {
    return run("OpenSession", [&] {
        pkcs11::requireDriverKind(TokenName);
        pkcs11::openFirstSlot(loadedToken("pCtx->pCryptoki"), pszUserPIN, TokenName);
    });
}

int CPKCS11Util::OpenSession(const char* pszUserPIN, int nDriverKind) {
    return run(__func__, [&] {
        CCryptoki& token = loadedToken("pCtx->pCryptoki");
        const auto slots = token.GetSlotList();
        for (const uint32_t& slot : slots) {
            try {
                pkcs11::openSession(m_pCryptoki, slot, nullptr, nDriverKind);
                m_nSlotID = slot;
                break;
            } catch (const ApiError&) {
                if (&slot == &slots.back()) {
                    throw;
                }
            }
        }
        pkcs11::loginIfGiven(token, pszUserPIN);
    });
}

int CPKCS11Util::InitTokenWithSlotID(uint32_t nSlotID, const char* pszSoPIN, const char* pszUserPIN,
                                     const char* pszLabel) {
    return run(__func__,
               [&] { pkcs11::initToken(m_pCryptoki, nSlotID, pszSoPIN, pszUserPIN, pszLabel); });
}

int CPKCS11Util::GetTokenInfo(uint32_t nSlotID, TokenInfo* pTokenInfo) {
    return run(__func__, [&] { pkcs11::getTokenInfo(m_pCryptoki, nSlotID, pTokenInfo); });
}

int CPKCS11Util::OpenSessionWithSlotID(uint32_t nSlotID, const char* pszUserPIN, int nDriverKind) {
    return run("OpenSession",
               [&] { pkcs11::openSession(m_pCryptoki, nSlotID, pszUserPIN, nDriverKind); });
}

int CPKCS11Util::Login(const char* pszUserPIN) {
    return run(__func__, [&] { pkcs11::login(m_pCryptoki, pszUserPIN); });
}

int CPKCS11Util::LogOut() {
    return run(__func__, [&] { pkcs11::logOut(m_pCryptoki); });
}

int CPKCS11Util::CloseSession() {
    return run(__func__, [&] { pkcs11::closeSession(m_pCryptoki); });
}

int CPKCS11Util::ChangePIN(const char* pszOldPIN, const char* pszNewPIN) {
    return run(__func__, [&] { pkcs11::changePin(m_pCryptoki, pszOldPIN, pszNewPIN); });
}

int CPKCS11Util::GetCertCnt(int* pCount) {
    return run(__func__, [&] { pkcs11::getCertCount(m_pCryptoki, pCount); });
}

int CPKCS11Util::GetCertInfo(int nIndex, int* pKind, CLTK_BINSTR* pCertDN, CLTK_BINSTR* pKeyID) {
    return run(__func__, [&] { pkcs11::getCertInfo(m_pCryptoki, nIndex, pKind, pCertDN, pKeyID); });
}

int CPKCS11Util::ReadCert(const CLTK_BINSTR* pKeyID, CLTK_BINSTR* pCert) {
    return run(__func__, [&] { pkcs11::readCert(m_pCryptoki, pKeyID, pCert); });
}

int CPKCS11Util::ReadRandomForVID(const CLTK_BINSTR* pKeyID, CLTK_BINSTR* pRandom) {
    return run(__func__, [&] { pkcs11::readRandom(m_pCryptoki, pKeyID, pRandom); });
}

int CPKCS11Util::DeleteCertAndPriKey(const CLTK_BINSTR* pKeyID) {
    return run(__func__, [&] { pkcs11::deletePair(m_pCryptoki, pKeyID); });
}

int CPKCS11Util::GenKeyPair(int nAlgorithm, int nKind, CLTK_BINSTR* pKeyID) {
    return run(__func__, [&] { pkcs11::generatePair(m_pCryptoki, nAlgorithm, nKind, pKeyID); });
}

int CPKCS11Util::Sign(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                      CLTK_BINSTR* pSignature) {
    return run(__func__, [&] { pkcs11::sign(m_pCryptoki, pKeyID, pData, pSignature); });
}

int CPKCS11Util::Verify(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                        const CLTK_BINSTR* pSignature) {
    return run(__func__, [&] { pkcs11::verify(m_pCryptoki, pKeyID, pData, pSignature); });
}

int CPKCS11Util::Encrypt(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pPlainText,
                         CLTK_BINSTR* pCipherText) {
    return run(__func__, [&] { pkcs11::encrypt(m_pCryptoki, pKeyID, pPlainText, pCipherText); });
}

int CPKCS11Util::Decrypt(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pCipherText,
                         CLTK_BINSTR* pPlainText) {
    return run(__func__, [&] { pkcs11::decrypt(m_pCryptoki, pKeyID, pCipherText, pPlainText); });
}

int CPKCS11Util::SignData_NoContent(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                                    CLTK_BINSTR* pSignedData) {
    return run(__func__, [&] {
        pkcs11::signData(m_pCryptoki, pKeyID, pData, kit::Framing::Bare, pSignedData);
    });
}

int CPKCS11Util::DecryptData(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pEnvelopedData,
                             CLTK_BINSTR* pPlainText) {
    return run(__func__,
               [&] { pkcs11::decryptData(m_pCryptoki, pKeyID, pEnvelopedData, pPlainText); });
}

int CPKCS11Util::VerifySignatureValue(const char* pszLibPaths, const CLTK_BINSTR* pSignerCert,
                                      const CLTK_BINSTR* pSignatureToken) {
    return run(__func__,
               [&] { pkcs11::verifyDriverFiles(pszLibPaths, pSignerCert, pSignatureToken); });
}

int CPKCS11Util::SignData(const CLTK_BINSTR* pKeyID, const CLTK_BINSTR* pData,
                          CLTK_BINSTR* pSignedData) {
    return run(__func__, [&] {
        pkcs11::signData(m_pCryptoki, pKeyID, pData, kit::Framing::ContentInfo, pSignedData);
    });
}

int CPKCS11Util::GetCertInfo(int index, int* kind, ByteString* dn, ByteString* keyId) {
    return GetCertInfo(index, kind, OutputTo(dn), OutputTo(keyId));
}

int CPKCS11Util::ReadCert(ByteView keyId, ByteString* certificate) {
    return ReadCert(Input(keyId), OutputTo(certificate));
}

int CPKCS11Util::ReadRandomForVID(ByteView keyId, ByteString* random) {
    return ReadRandomForVID(Input(keyId), OutputTo(random));
}

int CPKCS11Util::WriteCertAndPriKey(ByteView certificate, ByteView key) {
    return run(__func__, [&] { pkcs11::writePair(m_pCryptoki, Input(certificate), Input(key)); });
}

int CPKCS11Util::DeleteCertAndPriKey(ByteView keyId) {
    return DeleteCertAndPriKey(Input(keyId));
}

int CPKCS11Util::SignData(ByteView keyId, ByteView data, ByteString* signedData) {
    return SignData(Input(keyId), Input(data), OutputTo(signedData));
}

int CPKCS11Util::generateKeyPairByToken(const char* function,
                                        const kit::cmp::CaEnvironment& environment,
                                        pkcs11::RequestKeys& keys) {
    return runFor(function, [&] {
        pkcs11::generateKeyPairByToken(pkcs11::inSession(m_pCryptoki), environment, keys,
                                       "CPKCS11Util::generateKeyPairByToken");
    });
}

int CPKCS11Util::makePOPByToken(const char* function, pkcs11::RequestKeys& keys) {
    return runFor(function, [&] {
        pkcs11::makePOPByToken(pkcs11::inSession(m_pCryptoki), keys, "CPKCS11Util:makePOPByToken");
    });
}

void CPKCS11Util::DeleteKeyPairInToken(const pkcs11::RequestKeys& keys) {
    if (m_pCryptoki) {
        pkcs11::DeleteKeyPairInToken(*m_pCryptoki, keys, "CPKCS11Util::DeleteKeyPairInToken");
    }
}

}  // namespace keystead

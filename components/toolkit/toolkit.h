// The component: each call is a step of the calling thread's Session, made by the source of its
// job, and each failure becomes a status. For the component's own sources alone.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "components/shared/program_folder.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/status.h"
#include "components/toolkit/toolkit_log.h"
#include "platform/component_server.h"

namespace components::toolkit {

using components::guardedCall;
using platform::HResult;

class Toolkit final : public platform::Component<QMToolkitReserved> {
public:
    Toolkit() { quietToolkitLog(); }

    HResult getOutData(std::string* product) override;
    HResult getOutDataNum(int32_t* product) override;
    HResult GetErrorMessage(std::string* text) override;
    HResult ClearMemory(Status* status) override;
    HResult ClearMemory2(int32_t reserved, Status* status) override;

    // Products of no key (digest_calls.cpp).
    HResult Base64EncodeData(Text data, Status* status) override;
    HResult Base64DecodeData(Text data, Status* status) override;
    HResult HashData(int32_t algorithm, Text data, Status* status) override;
    HResult HashFile(int32_t algorithm, Text dataFile, Status* status) override;
    HResult GenerateRandomNumber(int32_t length, Status* status) override;

    // Settings, symmetric keys and ciphers (setting_calls.cpp).
    HResult SetConfig(Text siteName, Text ldapInfo, Text ctlInfo, Text initPolicies,
                      int32_t includeCertPath, int32_t includeSigningTime, int32_t includeCrl,
                      int32_t includeContent, int32_t crlCheck, int32_t arlCheck,
                      Status* status) override;
    HResult SetEachConfig(Text name, Text value, Status* status) override;
    HResult SetPeerCertificate(Text certificate, Status* status) override;
    HResult SetEncryptionAlgoAndMode(int32_t algorithm, int32_t mode, Status* status) override;
    HResult GetEncryptionAlgorithm(Status* status) override;
    HResult GetEncryptionMode(Status* status) override;
    HResult GenerateSymmetricKey(Text keyText, Status* status) override;
    HResult SetSymmetricKeyAndIV(Text key, Text iv, Status* status) override;
    HResult GetSymmetricKey(Status* status) override;
    HResult GetSymmetricIV(Status* status) override;
    HResult EncryptData(Text data, Text key, Status* status) override;
    HResult DecryptData(Text data, Text key, Status* status) override;
    HResult QMEncryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override;
    HResult QMDecryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override;

    // Envelopes (envelope_calls.cpp).
    HResult EnvelopData(Text data, Status* status) override;
    HResult EnvelopFile(Text dataFile, Text envelopedFile, Status* status) override;
    HResult DecryptEnvelopedData(Text enveloped, Status* status) override;
    HResult DecryptEnvelopedFile(Text envelopedFile, Text dataFile, Status* status) override;

    // The user's certificate, and certificates of others (certificate_calls.cpp).
    HResult SelectCertificate(int32_t medium, int32_t selector, Text selection,
                              Status* status) override;
    HResult GetCertificate(int32_t pair, int32_t reserved, Status* status) override;
    HResult GetSelectedCertInfo(int32_t item, Status* status) override;
    HResult GetRandomInKey(Status* status) override;
    HResult GetEnvelopedPriKey(int32_t pair, Text recipient, Status* status) override;
    HResult VerifyVID(Text identityNumber, Status* status) override;
    HResult VerifyVID2(Text certificate, Text identityNumber, Text random, Status* status) override;
    HResult GetCertificatePropertyFromID(Text certificate, int32_t identifier,
                                         Status* status) override;
    HResult CertificateValidation(Text certificate, Status* status) override;

    // Signing and verification (signing_calls.cpp).
    HResult SignData(Text data, Status* status) override;
    HResult SignDataWithTimeStampToken(Text data, Status* status) override;
    HResult LoginData(Text sessionId, Text identityNumber, Text userInfo, Status* status) override;
    HResult GetDataFromLDAP(Text url, int32_t item, Status* status) override;
    HResult SignFile(Text dataFile, Text signedFile, Status* status) override;
    HResult AddSignInSignedData(Text signedData, Status* status) override;
    HResult AddSignInSignedFile(Text signedFile, Text addedFile, Status* status) override;
    HResult VerifySignedData(Text signedData, Text content, Status* status) override;
    HResult VerifySignedFile(Text signedFile, Text dataFile, Text contentFile,
                             Status* status) override;
    HResult GetSignerCount(Status* status) override;
    HResult GetSignerDN(int32_t index, Status* status) override;
    HResult GetSignerCert(int32_t index, Status* status) override;
    HResult GetSigningTime(int32_t index, Status* status) override;
    HResult GetTimeStampServerDN(int32_t index, Status* status) override;
    HResult GetTimeStampTokenGenTime(int32_t index, Status* status) override;
    HResult GetTimeStampTokenSerialNumber(int32_t index, Status* status) override;
    HResult GenSignature(int32_t dataType, Text data, Status* status) override;
    HResult VerifySignature(int32_t dataType, Text data, Text signature, Text certificate,
                            Status* status) override;

    // Sig documents (sig_document_calls.cpp).
    HResult MakeSigData(Text content, Text fileName, Text time, Status* status) override;
    HResult MakeSigFile(Text contentFile, Text sigFile, Status* status) override;
    HResult AddSignInSigData(Text sigData, Status* status) override;
    HResult AddSignInSigFile(Text sigFile, Text newSigFile, Status* status) override;
    HResult VerifySigData(Text sigData, Text contentFolder, Status* status) override;
    HResult VerifySigFile(Text sigFile, Text contentFolder, Status* status) override;
    HResult GetSigInfo(int32_t item, Status* status) override;

private:
    // One for each thread: a page may verify on the web-server thread while its signing waits in
    // a dialog on the worker thread, and must neither stall nor get the other's product.
    using Sessions = std::map<std::thread::id, Session>;

    /// What signerItem() tells: the count of signers, or of signer n its DN, certificate and
    /// signing time, and of its time stamp the server's DN, the time and the serial number.
    enum SignerItem : int32_t {
        kCount,
        kDn,
        kCertificate,
        kTime,
        kTimeStampServer,
        kTimeStampTime,
        kTimeStampSerial,
    };

    Session& own() {
        const std::scoped_lock lock(mutex_);
        return sessions_[std::this_thread::get_id()];
    }

    /// Runs `work` on the thread's session with its product forgotten, and turns its failure into
    /// the status.
    template <typename Work>
    HResult step(Status* status, const Work& work) {
        return guardedCall([&] {
            Session& session = own();
            try {
                session.forgetProduct();
                session.number = 0;
                work(session);
                *status = 0;
            } catch (const Failure& failure) {
                report(session, status, failure);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& error) {
                // Malformed data deep in a library: the call itself went well.
                report(session, status, Failure(kInternalError, error.what()));
            }
        });
    }

    static void report(Session& session, Status* status, const Failure& failure) {
        session.forgetProduct();
        session.errorMessage = failure.what();
        *status = failure.status();
    }

    HResult signerItem(int32_t signer, int32_t item, Status* status);
    HResult clear(Status* status);

    std::mutex mutex_;
    Sessions sessions_;
};

}  // namespace components::toolkit

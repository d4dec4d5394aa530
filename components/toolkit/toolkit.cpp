// The component: a front that turns each call into a step of the calling thread's Session, and each
// failure into a status.
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "components/shared/program_folder.h"
#include "components/toolkit/formats.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/status.h"
#include "keystead/kit/identity.h"
#include "platform/bytes.h"
#include "platform/component_server.h"

namespace components::toolkit {
namespace {

using components::guardedCall;

class Toolkit final : public platform::Component<QMToolkitReserved> {
public:
    Toolkit() { quietToolkitLog(); }

    // Handed over rather than kept: a large product would otherwise stay with the thread's session
    // until its next call. A small one, which may be a key, is copied, so that its bytes are wiped.
    HResult getOutData(std::string* product) override {
        return guardedCall([&] {
            constexpr std::size_t kCopied = 4096;
            Session& session = own();
            if (session.product.size() <= kCopied) {
                *product = session.product;
            } else {
                *product = std::move(session.product);
            }
            session.forgetProduct();
        });
    }
    HResult getOutDataNum(int32_t* product) override {
        return guardedCall([&] { *product = own().number; });
    }
    HResult GetErrorMessage(std::string* text) override {
        return guardedCall([&] { *text = own().errorMessage; });
    }
    HResult ClearMemory(Status* status) override { return clear(status); }
    HResult ClearMemory2(int32_t /*reserved*/, Status* status) override { return clear(status); }

    HResult Base64EncodeData(Text data, Status* status) override {
        return step(status,
                    [&](Session& s) { s.product = platform::toBase64(platform::asBytes(data)); });
    }
    HResult Base64DecodeData(Text data, Status* status) override {
        return step(status, [&](Session& s) {
            const auto bytes = platform::fromBase64(data);
            require(bytes.has_value(), kNotBase64);
            s.product = std::string(platform::asText(*bytes));
        });
    }
    HResult HashData(int32_t algorithm, Text data, Status* status) override {
        return forward<&Session::hashData>(status, algorithm, data);
    }
    HResult HashFile(int32_t algorithm, Text dataFile, Status* status) override {
        return forward<&Session::hashFile>(status, algorithm, dataFile);
    }
    HResult GenerateRandomNumber(int32_t length, Status* status) override {
        return forward<&Session::random>(status, length);
    }

    HResult SetEncryptionAlgoAndMode(int32_t algorithm, int32_t mode, Status* status) override {
        return forward<&Session::setCipher>(status, algorithm, mode);
    }
    HResult GetEncryptionAlgorithm(Status* status) override {
        return forward<&Session::cipherNumber>(status, true);
    }
    HResult GetEncryptionMode(Status* status) override {
        return forward<&Session::cipherNumber>(status, false);
    }
    HResult GenerateSymmetricKey(Text keyText, Status* status) override {
        return forward<&Session::generateKey>(status, keyText);
    }
    HResult SetSymmetricKeyAndIV(Text key, Text iv, Status* status) override {
        return forward<&Session::setKeyAndIv>(status, key, iv);
    }
    HResult GetSymmetricKey(Status* status) override { return forward<&Session::keyOut>(status); }
    HResult GetSymmetricIV(Status* status) override { return forward<&Session::ivOut>(status); }
    HResult EncryptData(Text data, Text key, Status* status) override {
        return forward<&Session::encryptData>(status, data, key);
    }
    HResult DecryptData(Text data, Text key, Status* status) override {
        return forward<&Session::decryptData>(status, data, key);
    }
    HResult QMEncryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override {
        return forward<&Session::encryptFile>(status, dataFile, encryptedFile, key);
    }
    HResult QMDecryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override {
        return forward<&Session::decryptFile>(status, dataFile, encryptedFile, key);
    }

    HResult SetPeerCertificate(Text certificate, Status* status) override {
        return forward<&Session::setPeer>(status, certificate);
    }
    HResult EnvelopData(Text data, Status* status) override {
        return forward<&Session::envelopData>(status, data);
    }
    HResult EnvelopFile(Text dataFile, Text envelopedFile, Status* status) override {
        return forward<&Session::envelopFile>(status, dataFile, envelopedFile);
    }
    HResult DecryptEnvelopedData(Text envelopedData, Status* status) override {
        return forward<&Session::openData>(status, envelopedData);
    }
    HResult DecryptEnvelopedFile(Text envelopedFile, Text dataFile, Status* status) override {
        return forward<&Session::openFile>(status, envelopedFile, dataFile);
    }

    // A page that leaves a flag out sends it off, and has always had its content and signing time
    // in signed data: those two flags cannot turn them off. The site and the directory are the
    // agent's to know, and the trust list is the installed one.
    HResult SetConfig(Text /*siteName*/, Text /*ldapInfo*/, Text /*ctlInfo*/, Text initPolicies,
                      int32_t includeCertPath, int32_t /*includeSigningTime*/, int32_t includeCrl,
                      int32_t /*includeContent*/, int32_t crlCheck, int32_t arlCheck,
                      Status* status) override {
        const Session::Inclusions inclusions{includeCertPath != 0, includeCrl != 0, crlCheck != 0,
                                             arlCheck != 0};
        return forward<&Session::configure>(status, initPolicies, inclusions);
    }
    HResult SetEachConfig(Text name, Text value, Status* status) override {
        return forward<&Session::setEach>(status, name, value);
    }

    HResult SelectCertificate(int32_t medium, int32_t selector, Text selection,
                              Status* status) override {
        return forward<&Session::select>(status, medium, selector, selection);
    }
    HResult GetCertificate(int32_t pair, int32_t /*reserved*/, Status* status) override {
        return forward<&Session::certificateOut>(status, pair);
    }
    HResult GetSelectedCertInfo(int32_t item, Status* status) override {
        return forward<&Session::selectedInfo>(status, item);
    }
    HResult GetRandomInKey(Status* status) override {
        return forward<&Session::identityRandomOut>(status);
    }
    HResult GetEnvelopedPriKey(int32_t pair, Text data, Status* status) override {
        return forward<&Session::envelopedKey>(status, pair, data);
    }
    HResult VerifyVID(Text identityNumber, Status* status) override {
        return forward<&Session::checkIdentity>(status, identityNumber);
    }
    HResult VerifyVID2(Text certificate, Text identityNumber, Text random,
                       Status* status) override {
        return step(status, [&](Session& s) {
            const auto vid =
                keystead::kit::findVid(decodeCertificate(certificateBytes(certificate)));
            const auto randomBytes = platform::fromBase64(random);
            require(randomBytes.has_value(), kNotBase64);
            s.product = vid && vid->matches(identityNumber, *randomBytes) ? "true" : "false";
        });
    }
    HResult GetCertificatePropertyFromID(Text certificate, int32_t property,
                                         Status* status) override {
        return forward<&Session::property>(status, certificate, property);
    }
    HResult CertificateValidation(Text certificate, Status* status) override {
        return guardedCall([&] {
            Session& session = own();
            session.forgetProduct();
            try {
                session.validate(certificate);
                *status = static_cast<Status>(session.number);
            } catch (const Failure& failure) {
                session.errorMessage = session.product = failure.what();
                *status = failure.status();
            }
        });
    }

    HResult SignData(Text data, Status* status) override {
        return forward<&Session::signData>(status, data);
    }
    HResult SignFile(Text dataFile, Text signedFile, Status* status) override {
        return forward<&Session::signFile>(status, dataFile, signedFile);
    }
    HResult AddSignInSignedData(Text signedData, Status* status) override {
        return forward<&Session::addSignToData>(status, signedData);
    }
    HResult AddSignInSignedFile(Text signedFile, Text addedFile, Status* status) override {
        return forward<&Session::addSignToFile>(status, signedFile, addedFile);
    }
    HResult VerifySignedData(Text signedData, Text /*content*/, Status* status) override {
        return forward<&Session::verifyData>(status, signedData);
    }
    HResult VerifySignedFile(Text signedFile, Text dataFile, Text contentFile,
                             Status* status) override {
        return forward<&Session::verifyFile>(status, signedFile, dataFile, contentFile);
    }
    HResult GetSignerCount(Status* status) override { return signer(0, Session::kCount, status); }
    HResult GetSignerDN(int32_t index, Status* status) override {
        return signer(index, Session::kDn, status);
    }
    HResult GetSignerCert(int32_t index, Status* status) override {
        return signer(index, Session::kCertificate, status);
    }
    HResult GetSigningTime(int32_t index, Status* status) override {
        return signer(index, Session::kTime, status);
    }
    HResult GetTimeStampServerDN(int32_t index, Status* status) override {
        return signer(index, Session::kTimeStampServer, status);
    }
    HResult GetTimeStampTokenGenTime(int32_t index, Status* status) override {
        return signer(index, Session::kTimeStampTime, status);
    }
    HResult GetTimeStampTokenSerialNumber(int32_t index, Status* status) override {
        return signer(index, Session::kTimeStampSerial, status);
    }
    HResult GenSignature(int32_t dataType, Text data, Status* status) override {
        return forward<&Session::signatureOf>(status, dataType, data);
    }
    HResult VerifySignature(int32_t dataType, Text data, Text signature, Text certificate,
                            Status* status) override {
        return forward<&Session::verifySignature>(status, dataType, data, signature, certificate);
    }

    HResult MakeSigData(Text content, Text fileName, Text time, Status* status) override {
        return forward<&Session::makeSigData>(status, content, fileName, time);
    }
    HResult MakeSigFile(Text contentFile, Text sigFile, Status* status) override {
        return forward<&Session::makeSigFile>(status, contentFile, sigFile);
    }
    HResult AddSignInSigData(Text sigData, Status* status) override {
        return forward<&Session::addSignToSigData>(status, sigData);
    }
    HResult AddSignInSigFile(Text sigFile, Text newSigFile, Status* status) override {
        return forward<&Session::addSignToSigFile>(status, sigFile, newSigFile);
    }
    HResult VerifySigData(Text sigData, Text contentFolder, Status* status) override {
        return forward<&Session::verifySigData>(status, sigData, contentFolder);
    }
    HResult VerifySigFile(Text sigFile, Text contentFolder, Status* status) override {
        return forward<&Session::verifySigFile>(status, sigFile, contentFolder);
    }
    HResult GetSigInfo(int32_t item, Status* status) override {
        return forward<&Session::sigItem>(status, item);
    }

    HResult SignDataWithTimeStampToken(Text data, Status* status) override {
        return forward<&Session::signDataStamped>(status, data);
    }
    HResult LoginData(Text sessionId, Text identityNumber, Text userInfo, Status* status) override {
        return forward<&Session::loginData>(status, sessionId, identityNumber, userInfo);
    }
    HResult GetDataFromLDAP(Text url, int32_t dataType, Status* status) override {
        return forward<&Session::directory>(status, url, dataType);
    }

private:
    // One for each thread: a page may verify on the web-server thread while its signing waits in
    // a dialog on the worker thread, and must neither stall nor get the other's product.
    using Sessions = std::map<std::thread::id, Session>;

    Session& own() {
        const std::scoped_lock lock(mutex_);
        return sessions_[std::this_thread::get_id()];
    }

    // A slot that hands its arguments on to one step of the session.
    template <auto operation, typename... Arguments>
    HResult forward(Status* status, const Arguments&... arguments) {
        return step(status, [&](Session& s) { std::invoke(operation, s, arguments...); });
    }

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

    HResult signer(int32_t index, int32_t item, Status* status) {
        return forward<&Session::signerItem>(status, index, item);
    }

    HResult clear(Status* status) {
        *status = 0;
        // The session ends outside the lock, because logging out of a token takes time.
        return guardedCall([&] {
            Sessions::node_type ended;
            const std::scoped_lock lock(mutex_);
            ended = sessions_.extract(std::this_thread::get_id());
        });
    }

    std::mutex mutex_;
    Sessions sessions_;
};

}  // namespace
}  // namespace components::toolkit

extern "C" [[gnu::visibility("default")]] platform::HResult DllGetClassObject(
    const char* classId, const char* interfaceId, void** object) {
    return platform::getClassObject<components::toolkit::Toolkit>(platform::class_id::kToolkit,
                                                                  classId, interfaceId, object);
}

// The component: a front that turns each call into a step of the calling thread's Session, and each
// failure into a status.
#include <map>
#include <mutex>
#include <thread>

#include "components/toolkit/formats.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/status.h"
#include "keystead/kit/identity.h"
#include "platform/bytes.h"
#include "platform/component_server.h"

namespace components::toolkit {
namespace {

using platform::guardedCall;

class Toolkit final : public platform::Component<IQMToolkit> {
public:
    Toolkit() { quietToolkitLog(); }

    HResult getOutData(std::string* product) override {
        return guardedCall([&] { *product = own().product; });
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
        return step(status, [&](Session& s) { s.hashData(algorithm, data); });
    }
    HResult HashFile(int32_t algorithm, Text dataFile, Status* status) override {
        return step(status, [&](Session& s) { s.hashFile(algorithm, dataFile); });
    }
    HResult GenerateRandomNumber(int32_t length, Status* status) override {
        return step(status, [&](Session& s) { s.random(length); });
    }

    HResult SetEncryptionAlgoAndMode(int32_t algorithm, int32_t mode, Status* status) override {
        return step(status, [&](Session& s) { s.setCipher(algorithm, mode); });
    }
    HResult GetEncryptionAlgorithm(Status* status) override {
        return step(status, [&](Session& s) { s.cipherNumber(true); });
    }
    HResult GetEncryptionMode(Status* status) override {
        return step(status, [&](Session& s) { s.cipherNumber(false); });
    }
    HResult GenerateSymmetricKey(Text keyText, Status* status) override {
        return step(status, [&](Session& s) { s.generateKey(keyText); });
    }
    HResult SetSymmetricKeyAndIV(Text key, Text iv, Status* status) override {
        return step(status, [&](Session& s) { s.setKeyAndIv(key, iv); });
    }
    HResult GetSymmetricKey(Status* status) override {
        return step(status, [&](Session& s) { s.keyOut(); });
    }
    HResult GetSymmetricIV(Status* status) override {
        return step(status, [&](Session& s) { s.ivOut(); });
    }
    HResult EncryptData(Text data, Text key, Status* status) override {
        return step(status, [&](Session& s) { s.encryptData(data, key); });
    }
    HResult DecryptData(Text data, Text key, Status* status) override {
        return step(status, [&](Session& s) { s.decryptData(data, key); });
    }
    HResult QMEncryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override {
        return step(status, [&](Session& s) { s.encryptFile(dataFile, encryptedFile, key); });
    }
    HResult QMDecryptFile(Text dataFile, Text encryptedFile, Text key, Status* status) override {
        return step(status, [&](Session& s) { s.decryptFile(dataFile, encryptedFile, key); });
    }

    HResult SetPeerCertificate(Text certificate, Status* status) override {
        return step(status, [&](Session& s) { s.setPeer(certificate); });
    }
    HResult EnvelopData(Text data, Status* status) override {
        return step(status, [&](Session& s) { s.envelopData(data); });
    }
    HResult EnvelopFile(Text dataFile, Text envelopedFile, Status* status) override {
        return step(status, [&](Session& s) { s.envelopFile(dataFile, envelopedFile); });
    }
    HResult DecryptEnvelopedData(Text envelopedData, Status* status) override {
        return step(status, [&](Session& s) { s.openData(envelopedData); });
    }
    HResult DecryptEnvelopedFile(Text envelopedFile, Text dataFile, Status* status) override {
        return step(status, [&](Session& s) { s.openFile(envelopedFile, dataFile); });
    }

    HResult SetConfig(Text /*siteName*/, Text /*ldapInfo*/, Text /*ctlInfo*/, Text initPolicies,
                      int32_t /*includeCertPath*/, int32_t /*includeSigningTime*/,
                      int32_t /*includeCrl*/, int32_t /*includeContent*/, int32_t /*crlCheck*/,
                      int32_t /*arlCheck*/, Status* status) override {
        return step(status, [&](Session& s) { s.configure(initPolicies); });
    }
    HResult SetEachConfig(Text name, Text value, Status* status) override {
        return step(status, [&](Session& s) { s.setEach(name, value); });
    }

    HResult SelectCertificate(int32_t medium, int32_t selector, Text selection,
                              Status* status) override {
        return step(status, [&](Session& s) { s.select(medium, selector, selection); });
    }
    HResult GetCertificate(int32_t pair, int32_t /*reserved*/, Status* status) override {
        return step(status, [&](Session& s) { s.certificateOut(pair); });
    }
    HResult GetSelectedCertInfo(int32_t item, Status* status) override {
        return step(status, [&](Session& s) { s.selectedInfo(item); });
    }
    HResult GetRandomInKey(Status* status) override {
        return step(status, [&](Session& s) { s.identityRandomOut(); });
    }
    HResult GetEnvelopedPriKey(int32_t pair, Text data, Status* status) override {
        return step(status, [&](Session& s) { s.envelopedKey(pair, data); });
    }
    HResult VerifyVID(Text identityNumber, Status* status) override {
        return step(status, [&](Session& s) { s.checkIdentity(identityNumber); });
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
        return step(status, [&](Session& s) { s.property(certificate, property); });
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
        return step(status, [&](Session& s) { s.signData(data); });
    }
    HResult SignFile(Text dataFile, Text signedFile, Status* status) override {
        return step(status, [&](Session& s) { s.signFile(dataFile, signedFile); });
    }
    HResult AddSignInSignedData(Text signedData, Status* status) override {
        return step(status, [&](Session& s) { s.addSignToData(signedData); });
    }
    HResult AddSignInSignedFile(Text signedFile, Text addedFile, Status* status) override {
        return step(status, [&](Session& s) { s.addSignToFile(signedFile, addedFile); });
    }
    HResult VerifySignedData(Text signedData, Text /*content*/, Status* status) override {
        return step(status, [&](Session& s) { s.verifyData(signedData); });
    }
    HResult VerifySignedFile(Text signedFile, Text dataFile, Text contentFile,
                             Status* status) override {
        return step(status, [&](Session& s) { s.verifyFile(signedFile, dataFile, contentFile); });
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
        return step(status, [&](Session& s) { s.signatureOf(dataType, data); });
    }
    HResult VerifySignature(int32_t dataType, Text data, Text signature, Text certificate,
                            Status* status) override {
        return step(status,
                    [&](Session& s) { s.verifySignature(dataType, data, signature, certificate); });
    }

    HResult MakeSigData(Text content, Text fileName, Text time, Status* status) override {
        return step(status, [&](Session& s) { s.makeSigData(content, fileName, time); });
    }
    HResult MakeSigFile(Text contentFile, Text sigFile, Status* status) override {
        return step(status, [&](Session& s) { s.makeSigFile(contentFile, sigFile); });
    }
    HResult AddSignInSigData(Text sigData, Status* status) override {
        return step(status, [&](Session& s) { s.addSignToSigData(sigData); });
    }
    HResult AddSignInSigFile(Text sigFile, Text newSigFile, Status* status) override {
        return step(status, [&](Session& s) { s.addSignToSigFile(sigFile, newSigFile); });
    }
    HResult VerifySigData(Text sigData, Text contentFolder, Status* status) override {
        return step(status, [&](Session& s) { s.verifySigData(sigData, contentFolder); });
    }
    HResult VerifySigFile(Text sigFile, Text contentFolder, Status* status) override {
        return step(status, [&](Session& s) { s.verifySigFile(sigFile, contentFolder); });
    }
    HResult GetSigInfo(int32_t item, Status* status) override {
        return step(status, [&](Session& s) { s.sigItem(item); });
    }

    HResult SignDataWithTimeStampToken(Text data, Status* status) override {
        return step(status, [&](Session& s) { s.signDataStamped(data); });
    }
    HResult LoginData(Text sessionId, Text identityNumber, Text userInfo, Status* status) override {
        return step(status, [&](Session& s) { s.loginData(sessionId, identityNumber, userInfo); });
    }
    HResult GetDataFromLDAP(Text url, int32_t dataType, Status* status) override {
        return step(status, [&](Session& s) { s.directory(url, dataType); });
    }

    HResult reserved27() override { return platform::kNotImplemented; }
    HResult reserved30() override { return platform::kNotImplemented; }
    HResult reserved41() override { return platform::kNotImplemented; }
    HResult reserved42() override { return platform::kNotImplemented; }
    HResult reserved43() override { return platform::kNotImplemented; }
    HResult reserved44() override { return platform::kNotImplemented; }
    HResult reserved45() override { return platform::kNotImplemented; }
    HResult reserved46() override { return platform::kNotImplemented; }
    HResult reserved47() override { return platform::kNotImplemented; }
    HResult reserved48() override { return platform::kNotImplemented; }
    HResult reserved49() override { return platform::kNotImplemented; }
    HResult reserved50() override { return platform::kNotImplemented; }
    HResult reserved51() override { return platform::kNotImplemented; }
    HResult reserved52() override { return platform::kNotImplemented; }
    HResult reserved53() override { return platform::kNotImplemented; }
    HResult reserved54() override { return platform::kNotImplemented; }
    HResult reserved55() override { return platform::kNotImplemented; }
    HResult reserved56() override { return platform::kNotImplemented; }
    HResult reserved59() override { return platform::kNotImplemented; }
    HResult reserved60() override { return platform::kNotImplemented; }
    HResult reserved66() override { return platform::kNotImplemented; }
    HResult reserved69() override { return platform::kNotImplemented; }
    HResult reserved70() override { return platform::kNotImplemented; }
    HResult reserved71() override { return platform::kNotImplemented; }
    HResult reserved72() override { return platform::kNotImplemented; }
    HResult reserved74() override { return platform::kNotImplemented; }
    HResult reserved75() override { return platform::kNotImplemented; }
    HResult reserved77() override { return platform::kNotImplemented; }
    HResult reserved78() override { return platform::kNotImplemented; }
    HResult reserved79() override { return platform::kNotImplemented; }
    HResult reserved80() override { return platform::kNotImplemented; }
    HResult reserved81() override { return platform::kNotImplemented; }
    HResult reserved82() override { return platform::kNotImplemented; }
    HResult reserved83() override { return platform::kNotImplemented; }
    HResult reserved95() override { return platform::kNotImplemented; }
    HResult reserved96() override { return platform::kNotImplemented; }
    HResult reserved97() override { return platform::kNotImplemented; }

private:
    // One for each thread: a page may verify on the web-server thread while its signing waits in
    // a dialog on the worker thread, and must neither stall nor get the other's product.
    using Sessions = std::map<std::thread::id, Session>;

    Session& own() {
        const std::scoped_lock lock(mutex_);
        return sessions_[std::this_thread::get_id()];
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
        return step(status, [&](Session& s) { s.signerItem(index, item); });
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

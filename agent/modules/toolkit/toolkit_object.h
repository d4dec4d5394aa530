#pragma once

#include <atomic>
#include <functional>

#include "agent/modules/object_base.h"
#include "agent/modules/toolkit/toolkit_wrapper.h"

namespace jxobject {

class ClearMemoryGuard;

/// Carries out the commands of the module "QMToolkit": it configures the component from the
/// request's options, has it choose the certificate, makes its calls and builds the answer. Every
/// response has code 0 and tells the outcome inside its "data": {"code": 0, "data": value} or
/// {"code": c, "errorMessage": text}.
class QMToolkitObject final : public CommandObject<QMToolkitObjectWraper> {
    using Options = const Json::Value&;
    using Response = handler::Response;
    using Text = const std::string&;
    using Items = const Json::Value&;

public:
    // Certificate properties.
    Response getCertificateProperties(Text certificate, Options options);

    // Signing. A list operation answers with an array, or with `single` its first element.
    Response signData(Items items, Options options, bool single);
    Response signDataWithTimeStampToken(Items items, Options options, bool single);
    Response signFile(Items items, Options options, bool single);
    Response generateSignature(Items items, Options options, bool single);
    Response addSignInSignedData(Text signedData, Options options);
    Response addSignInSignedFile(Text signedDataFile, Text addedSignedDataFile, Options options);
    Response makeSigData(bool requireBase64Encode, Text content, Text fileName,
                         Text lastModificationTime, Options options);
    Response makeSigFile(Text contentFilePath, Text sigFilePath, Options options);
    Response addSignInSigData(Text sigData, Options options);
    Response addSignInSigFile(Text sigFilePath, Text newSigFilePath, Options options);
    Response loginData(Text sessionId, Text ssn, Text userInfo, Options options);
    Response makeBiddingData(Items items, const Json::Value& kmCertInfo, Options options);
    Response getCertificatesAndKeys(Text data, Options options);
    Response genSignatureStart(Options options);
    Response genSignatureRun(Items items);
    Response genSignatureRunAndClear(Items items);
    Response genSignatureClear();

    // Verification and identity checks.
    Response verifySignedData(bool certValidation, Text data, Options options);
    Response verifySignedFile(bool certValidation, Text signedDataFile, Text dataFile,
                              Text contentFile, Options options);
    Response verifySigData(bool requireBase64Decode, Text sigData, Text contentFolderPath,
                           Options options);
    Response verifySigFile(Text sigFilePath, Text contentFolderPath, Options options);
    Response verifySignature(int dataType, Text data, Text signature, Text cert);
    Response verifyVID(Options options, Text ssn);
    Response verifyVID2(Text cert, Text ssn, Text r);

    // Encryption, envelopes, hashes and utilities.
    Response encryptData(Text data, const Json::Value& key, Options options);
    Response decryptData(Text data, const Json::Value& key, Options options);
    Response encryptFile(Text dataFile, Text encryptedDataFile, const Json::Value& key,
                         Options options);
    Response decryptFile(Text encryptedDataFile, Text dataFile, const Json::Value& key,
                         Options options);
    Response envelopData(Text data, Text kmCert, Options options);
    Response envelopFile(Text dataFile, Text envelopedDataFile, Text kmCert, Options options);
    Response decryptEnvelopedData(Text envelopedData, Options options);
    Response decryptEnvelopedFile(Text envelopedDataFile, Text dataFile, Options options);
    Response hashData(Text algorithm, Text data);
    Response hashFile(Text algorithm, Text dataFile);
    Response base64EncodeData(Text data);
    Response base64DecodeData(Text data);
    Response generateRandomNumber(int length);
    Response getDataFromLDAP(int dataType, Text url, Options options);

private:
    /// One element of a signing list, made by one component call.
    struct ListSigning {
        int (QMToolkitObject::*sign)(const Json::Value& element);
        const char* member;
        bool outputIsProduct;
        std::string (*output)(const Json::Value& element);
    };
    /// The symmetric key of a request, as the component takes it.
    struct SymmetricKey {
        std::string key;
        std::string iv;
    };

    int setConfig(Options options);
    int _setEachConfig(Options options);
    int selectCertificate(Options options);
    int checkVID(Options options);
    /// The three steps before signing or opening an envelope, each stopping at a failure.
    int prepare(Options options);
    /// The preparation, then the guard armed, then the identity check.
    int prepareSigning(Options options, ClearMemoryGuard& guard);
    /// The settings and the cipher of an envelope.
    int prepareEnvelope(Options options);
    int setCipher(Options options);
    int prepareSymmetricKey(const Json::Value& key, SymmetricKey& out);

    Json::Value makeError(int code);
    Response answer(int code);

    // Certificate properties.
    std::string certificatePropertyText(Text certificate, int identifier, bool asNumber);
    Json::Value certificateProperties(Text certificate);
    Json::Value addSelectedCertInfo(Json::Value properties);
    Json::Value _getCertificateProperties();

    // Signing.
    Response signList(Items items, Options options, bool single, const ListSigning& signing);
    Response signOne(Options options, const std::function<int()>& call,
                     const std::function<Json::Value()>& value);
    Response runGenSignature(Items items);
    int signDataElement(const Json::Value& element);
    int signDataWithTimeStampElement(const Json::Value& element);
    int signFileElement(const Json::Value& element);
    int genSignatureElement(const Json::Value& element);
    int resolvePeerCertificate(const Json::Value& kmCertInfo, std::string& recipient);
    int makeBiddingItem(const Json::Value& element, Text recipient, Text cipher, Json::Value& out);
    int makeBiddingDataItem(Text data, Text recipient, Text cipher, Json::Value& out);
    int makeBiddingFileItem(Text dataFile, Text signedDataFile, Text recipient, Text cipher,
                            Json::Value& out);

    // Verification.
    int buildSignerInfo(Json::Value& list, bool certValidation);
    Json::Value addTimeStampTokenInfo(int signer);
    int addSigInfo(Json::Value& object);
    Response verifySig(bool requireBase64Decode, Options options, Text contentFolder,
                       const std::function<int()>& call);

    // Encryption.
    Response symmetric(Options options, const Json::Value& key,
                       const std::function<int(Text key)>& call,
                       const std::function<Json::Value()>& value);
    Response envelope(Options options, Text kmCert, const std::function<int()>& call,
                      const std::function<Json::Value()>& value);
    Response openEnvelope(Options options, const std::function<int()>& call,
                          const std::function<Json::Value()>& value);
    Json::Value getKeyInfo();
    /// The product of a call, answered; or its failure.
    Response productOf(int code);

    /// Set by genSignatureClear. The component keeps a staged certificate on the thread that chose
    /// it, the worker's, while the clear runs at once on the web-server thread: the next staged
    /// signature then clears the worker's first, so that it signs with nothing.
    std::atomic<bool> stagingEnded_ = false;
};

}  // namespace jxobject

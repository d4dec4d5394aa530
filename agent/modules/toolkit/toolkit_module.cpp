#include "agent/modules/toolkit/toolkit_module.h"

#include "common/json.h"

namespace jxmodule {
namespace {

using handler::Request;
using handler::Response;
using Object = jxobject::QMToolkitObject;
using Util::Json::GetBool;
using Util::Json::GetInt;
using Util::Json::GetObject;
using Util::Json::GetString;

constexpr int kMinimumRandomLength = 1;
constexpr int kMaximumRandomLength = 9999;
// Pages rely on a length beyond the maximum giving this one.
constexpr int kRandomLengthBeyondMaximum = 1000;

Json::Value listOf(Json::Value element) {
    Json::Value list(Json::arrayValue);
    list.append(std::move(element));
    return list;
}

std::string text(const Request& request, const char* key) {
    return GetString(request.getParam(), key);
}

Json::Value generatedSignatureItem(const Request& request) {
    Json::Value item;
    item["dataType"] = GetInt(request.getParam(), "dataType");
    item["data"] = text(request, "data");
    return item;
}

// Verification and Base64.

Response verifySignedFile(Object& object, const Request& request) {
    return object.verifySignedFile(GetBool(request.getOptions(), "certValidation"),
                                   text(request, "signedDataFile"), text(request, "dataFile"),
                                   text(request, "contentFile"), request.getOptions());
}

Response verifySignedData(Object& object, const Request& request) {
    return object.verifySignedData(GetBool(request.getOptions(), "certValidation"),
                                   text(request, "data"), request.getOptions());
}

Response base64EncodeData(Object& object, const Request& request) {
    return object.base64EncodeData(text(request, "data"));
}

Response base64DecodeData(Object& object, const Request& request) {
    return object.base64DecodeData(text(request, "data"));
}

Response verifySignature(Object& object, const Request& request) {
    return object.verifySignature(GetInt(request.getParam(), "dataType"), text(request, "data"),
                                  text(request, "signature"), text(request, "cert"));
}

Response getCertificateProperties(Object& object, const Request& request) {
    return object.getCertificateProperties(text(request, "cert"), request.getOptions());
}

// Symmetric encryption.

Json::Value keyOf(const Request& request) {
    return GetObject(request.getParam(), "key");
}

Response encryptFile(Object& object, const Request& request) {
    return object.encryptFile(text(request, "dataFile"), text(request, "encryptedDataFile"),
                              keyOf(request), request.getOptions());
}

Response decryptFile(Object& object, const Request& request) {
    return object.decryptFile(text(request, "encryptedDataFile"), text(request, "dataFile"),
                              keyOf(request), request.getOptions());
}

Response encryptData(Object& object, const Request& request) {
    return object.encryptData(text(request, "data"), keyOf(request), request.getOptions());
}

Response decryptData(Object& object, const Request& request) {
    return object.decryptData(text(request, "data"), keyOf(request), request.getOptions());
}

// Enveloping.

Response envelopData(Object& object, const Request& request) {
    return object.envelopData(text(request, "data"), text(request, "kmCert"), request.getOptions());
}

Response decryptEnvelopedData(Object& object, const Request& request) {
    return object.decryptEnvelopedData(text(request, "envelopedData"), request.getOptions());
}

Response envelopFile(Object& object, const Request& request) {
    return object.envelopFile(text(request, "dataFile"), text(request, "envelopedDataFile"),
                              text(request, "kmCert"), request.getOptions());
}

Response decryptEnvelopedFile(Object& object, const Request& request) {
    return object.decryptEnvelopedFile(text(request, "envelopedDataFile"),
                                       text(request, "dataFile"), request.getOptions());
}

// Hashing, random numbers, directory.

Response hashData(Object& object, const Request& request) {
    return object.hashData(text(request, "algorithm"), text(request, "data"));
}

Response hashFile(Object& object, const Request& request) {
    return object.hashFile(text(request, "algorithm"), text(request, "dataFile"));
}

Response generateRandomNumber(Object& object, const Request& request) {
    int length = GetInt(request.getParam(), "length");
    if (length < kMinimumRandomLength) {
        length = kMinimumRandomLength;
    } else if (length > kMaximumRandomLength) {
        length = kRandomLengthBeyondMaximum;
    }
    return object.generateRandomNumber(length);
}

Response getDataFromLDAP(Object& object, const Request& request) {
    return object.getDataFromLDAP(GetInt(request.getParam(), "dataType"), text(request, "url"),
                                  request.getOptions());
}

// Added signatures, login data, sig documents.

Response addSignInSignedData(Object& object, const Request& request) {
    return object.addSignInSignedData(text(request, "signedData"), request.getOptions());
}

Response addSignInSignedFile(Object& object, const Request& request) {
    return object.addSignInSignedFile(text(request, "signedDataFile"),
                                      text(request, "addedSignedDataFile"), request.getOptions());
}

Response loginData(Object& object, const Request& request) {
    return object.loginData(text(request, "sessionId"), text(request, "ssn"),
                            text(request, "userInfo"), request.getOptions());
}

Response makeSigData(Object& object, const Request& request) {
    return object.makeSigData(GetBool(request.getOptions(), "requireBase64Encode"),
                              text(request, "content"), text(request, "fileName"),
                              text(request, "lastModificationTime"), request.getOptions());
}

Response makeSigFile(Object& object, const Request& request) {
    return object.makeSigFile(text(request, "contentFilePath"), text(request, "sigFilePath"),
                              request.getOptions());
}

Response addSignInSigData(Object& object, const Request& request) {
    return object.addSignInSigData(text(request, "sigData"), request.getOptions());
}

Response addSignInSigFile(Object& object, const Request& request) {
    return object.addSignInSigFile(text(request, "sigFilePath"), text(request, "newSigFilePath"),
                                   request.getOptions());
}

Response verifySigData(Object& object, const Request& request) {
    return object.verifySigData(GetBool(request.getOptions(), "requireBase64Decode"),
                                text(request, "sigData"), text(request, "contentFolderPath"),
                                request.getOptions());
}

Response verifySigFile(Object& object, const Request& request) {
    return object.verifySigFile(text(request, "sigFilePath"), text(request, "contentFolderPath"),
                                request.getOptions());
}

// Identity checks and key listing.

Response verifyVID(Object& object, const Request& request) {
    return object.verifyVID(request.getOptions(), text(request, "ssn"));
}

Response verifyVID2(Object& object, const Request& request) {
    const std::string ssn = text(request, "ssn");
    const std::string cert = text(request, "cert");
    const std::string r = text(request, "r");
    if (!cert.empty() && !r.empty()) {
        return object.verifyVID2(cert, ssn, r);
    }
    return object.verifyVID(request.getOptions(), ssn);
}

Response getCertificatesAndKeys(Object& object, const Request& request) {
    return object.getCertificatesAndKeys(text(request, "data"), request.getOptions());
}

// Signing lists.

Response signData(Object& object, const Request& request) {
    const Json::Value data = Util::Json::GetMember(request.getParam(), "data");
    if (data.isArray()) {
        return object.signData(data, request.getOptions(), false);
    }
    return object.signData(listOf(text(request, "data")), request.getOptions(), true);
}

Response signDataWithTimeStampToken(Object& object, const Request& request) {
    const Json::Value data = Util::Json::GetMember(request.getParam(), "data");
    if (data.isArray()) {
        return object.signDataWithTimeStampToken(data, request.getOptions(), false);
    }
    return object.signDataWithTimeStampToken(listOf(text(request, "data")), request.getOptions(),
                                             true);
}

Response multiSignData(Object& object, const Request& request) {
    Json::Value data = GetObject(request.getParam(), "data");
    if (data.isString()) {
        data = listOf(std::move(data));
    }
    return object.signData(data, request.getOptions(), false);
}

Response multiSignDataWithTimeStampToken(Object& object, const Request& request) {
    Json::Value data = Util::Json::GetValue(request.getParam(), "data", Json::arrayValue);
    if (data.isString()) {
        data = listOf(std::move(data));
    }
    return object.signDataWithTimeStampToken(data, request.getOptions(), false);
}

Response signFile(Object& object, const Request& request) {
    Json::Value item;
    item["dataFile"] = text(request, "dataFile");
    item["signedDataFile"] = text(request, "signedDataFile");
    return object.signFile(listOf(std::move(item)), request.getOptions(), true);
}

/// An array as it is; any other value as the one element of a list answered alone.
template <Response (Object::*operation)(const Json::Value&, const Json::Value&, bool)>
Response listOrOne(Object& object, const Request& request) {
    const Json::Value data = Util::Json::GetValue(request.getParam(), "data", Json::arrayValue);
    if (data.isArray()) {
        return (object.*operation)(data, request.getOptions(), false);
    }
    return (object.*operation)(listOf(data), request.getOptions(), true);
}

Response generateSignature(Object& object, const Request& request) {
    return object.generateSignature(listOf(generatedSignatureItem(request)), request.getOptions(),
                                    true);
}

Response genSignatureStart(Object& object, const Request& request) {
    return object.genSignatureStart(request.getOptions());
}

Response genSignatureRun(Object& object, const Request& request) {
    return object.genSignatureRun(listOf(generatedSignatureItem(request)));
}

Response genSignatureRunAndClear(Object& object, const Request& request) {
    return object.genSignatureRunAndClear(listOf(generatedSignatureItem(request)));
}

Response genSignatureClear(Object& object, const Request& /*request*/) {
    return object.genSignatureClear();
}

Response makeBiddingData(Object& object, const Request& request) {
    const Json::Value kmCertInfo = GetObject(request.getParam(), "kmCertInfo");
    Json::Value data = GetObject(request.getParam(), "data");
    if (!data.isArray()) {
        data = listOf(std::move(data));
    }
    return object.makeBiddingData(data, kmCertInfo, request.getOptions());
}

constexpr Command<Object> kCommands[] = {
    {"signData", Run::Queued, signData},
    {"signFile", Run::Queued, signFile},
    {"verifySignedData", Run::AtOnce, verifySignedData},
    {"verifySignedFile", Run::AtOnce, verifySignedFile},
    {"base64EncodeData", Run::Quick, base64EncodeData},
    {"base64DecodeData", Run::Quick, base64DecodeData},
    {"encryptData", Run::AtOnce, encryptData},
    {"decryptData", Run::AtOnce, decryptData},
    {"envelopData", Run::AtOnce, envelopData},
    {"decryptEnvelopedData", Run::Queued, decryptEnvelopedData},
    {"envelopFile", Run::AtOnce, envelopFile},
    {"decryptEnvelopedFile", Run::Queued, decryptEnvelopedFile},
    {"hashData", Run::Quick, hashData},
    {"hashFile", Run::AtOnce, hashFile},
    {"generateSignature", Run::Queued, generateSignature},
    {"verifySignature", Run::AtOnce, verifySignature},
    {"getDataFromLDAP", Run::AtOnce, getDataFromLDAP},
    {"encryptFile", Run::AtOnce, encryptFile},
    {"decryptFile", Run::AtOnce, decryptFile},
    {"generateRandomNumber", Run::AtOnce, generateRandomNumber},
    {"getCertificateProperties", Run::AtOnce, getCertificateProperties},
    {"addSignInSignedData", Run::Queued, addSignInSignedData},
    {"addSignInSignedFile", Run::Queued, addSignInSignedFile},
    {"loginData", Run::Queued, loginData},
    {"makeSigData", Run::Queued, makeSigData},
    {"makeSigFile", Run::Queued, makeSigFile},
    {"addSignInSigData", Run::Queued, addSignInSigData},
    {"addSignInSigFile", Run::Queued, addSignInSigFile},
    {"verifySigData", Run::AtOnce, verifySigData},
    {"verifySigFile", Run::AtOnce, verifySigFile},
    {"verifyVID", Run::Queued, verifyVID},
    {"verifyVID2", Run::Queued, verifyVID2},
    {"signDataWithTimeStampToken", Run::Queued, signDataWithTimeStampToken},
    {"makeBiddingData", Run::Queued, makeBiddingData},
    {"multiSignData", Run::Queued, multiSignData},
    {"multiSignFile", Run::Queued, listOrOne<&Object::signFile>},
    {"multiGenerateSignature", Run::Queued, listOrOne<&Object::generateSignature>},
    {"multiSignDataWithTimeStampToken", Run::Queued, multiSignDataWithTimeStampToken},
    {"getCertificatesAndKeys", Run::Queued, getCertificatesAndKeys},
    {"genSignatureStart", Run::Queued, genSignatureStart},
    {"genSignatureRunAndClear", Run::Queued, genSignatureRunAndClear},
    {"genSignatureRun", Run::Queued, genSignatureRun},
    {"genSignatureClear", Run::AtOnce, genSignatureClear},
};

}  // namespace

QMToolkitModule::QMToolkitModule() : CommandModule(kCommands) {}

}  // namespace jxmodule

#pragma once

#include "agent/core/request.h"
#include "agent/modules/toolkit/toolkit_object.h"
#include "common/json.h"

// The handlers of the module "QMToolkit", one file for each family of commands. A handler reads its
// request's parameters once, in one place, and answers {"code": 0, "data": value}; a failure leaves
// it as a CommandRefusal, which the command module answers.
namespace jxobject::toolkit {

using components::IQMToolkit;
using handler::Request;
using handler::Response;
using Object = QMToolkitObject;

/// The text of a parameter; "" when it is absent or of another kind.
inline std::string text(const Request& request, const char* key) {
    return Util::Json::GetString(request.getParam(), key);
}

/// text() where the parameter is a text, read where it lies rather than copied; `kept` holds any
/// other form.
inline std::string_view text(const Request& request, const char* key, std::string& kept) {
    const Json::Value* member = Util::Json::Find(request.getParam(), key);
    const char* begin = nullptr;
    const char* end = nullptr;
    if (member != nullptr && member->isString() && member->getString(&begin, &end)) {
        return {begin, static_cast<std::size_t>(end - begin)};
    }
    kept = text(request, key);
    return kept;
}

/// A list of one element.
inline Json::Value listOf(Json::Value element) {
    Json::Value list(Json::arrayValue);
    list.append(std::move(element));
    return list;
}

// signing.cpp: signed data and files, generated and staged signatures, sig documents, bidding.
Response signData(Object& object, const Request& request);
Response signDataWithTimeStampToken(Object& object, const Request& request);
Response multiSignData(Object& object, const Request& request);
Response multiSignDataWithTimeStampToken(Object& object, const Request& request);
Response signFile(Object& object, const Request& request);
Response multiSignFile(Object& object, const Request& request);
Response generateSignature(Object& object, const Request& request);
Response multiGenerateSignature(Object& object, const Request& request);
Response genSignatureStart(Object& object, const Request& request);
Response genSignatureRun(Object& object, const Request& request);
Response genSignatureRunAndClear(Object& object, const Request& request);
Response genSignatureClear(Object& object, const Request& request);
Response addSignInSignedData(Object& object, const Request& request);
Response addSignInSignedFile(Object& object, const Request& request);
Response makeSigData(Object& object, const Request& request);
Response makeSigFile(Object& object, const Request& request);
Response addSignInSigData(Object& object, const Request& request);
Response addSignInSigFile(Object& object, const Request& request);
Response makeBiddingData(Object& object, const Request& request);

// verification.cpp: signed data and files, sig documents and raw signatures.
Response verifySignedData(Object& object, const Request& request);
Response verifySignedFile(Object& object, const Request& request);
Response verifySigData(Object& object, const Request& request);
Response verifySigFile(Object& object, const Request& request);
Response verifySignature(Object& object, const Request& request);

// ciphers.cpp: symmetric encryption and envelopes.
Response encryptData(Object& object, const Request& request);
Response decryptData(Object& object, const Request& request);
Response encryptFile(Object& object, const Request& request);
Response decryptFile(Object& object, const Request& request);
Response envelopData(Object& object, const Request& request);
Response envelopFile(Object& object, const Request& request);
Response decryptEnvelopedData(Object& object, const Request& request);
Response decryptEnvelopedFile(Object& object, const Request& request);

// identity.cpp: identity checks and login data.
Response verifyVID(Object& object, const Request& request);
Response verifyVID2(Object& object, const Request& request);
Response loginData(Object& object, const Request& request);

// certificates.cpp: certificate properties, the user's certificates and keys, directory reads.
Response getCertificateProperties(Object& object, const Request& request);
Response getCertificatesAndKeys(Object& object, const Request& request);
Response getDataFromLDAP(Object& object, const Request& request);

// utilities.cpp: hashes, Base64 and random numbers.
Response hashData(Object& object, const Request& request);
Response hashFile(Object& object, const Request& request);
Response base64EncodeData(Object& object, const Request& request);
Response base64DecodeData(Object& object, const Request& request);
Response generateRandomNumber(Object& object, const Request& request);

}  // namespace jxobject::toolkit

#include "agent/modules/toolkit/toolkit_object.h"

#include <functional>
#include <optional>
#include <utility>

#include "agent/modules/certificate_properties.h"
#include "agent/modules/toolkit_conv.h"
#include "agent/modules/toolkit_key.h"
#include "common/base64.h"
#include "common/json.h"
#include "platform/code_page.h"

namespace jxobject {
namespace {

using handler::Response;
using Util::Json::GetBool;
using Util::Json::GetInt;
using Util::Json::GetString;

constexpr int kIdentityMismatch = 140;
constexpr int kRevoked = 141;
constexpr int kSigningPair = 1;
constexpr int kKeyManagementPair = 2;
constexpr int kCertificateData = 3;
constexpr int kSerialNumber = 2;

constexpr auto kPropertyKeys = certificatePropertyKeys("serialNumberHex");

/// A page's option and the component's setting; `convert` for those whose value is read.
struct EachConfig {
    const char* key;
    const char* setting;
    std::string (*convert)(const Json::Value& options, const char* key);
};

std::string textOf(const Json::Value& options, const char* key) {
    return GetString(options, key);
}

constexpr EachConfig kEachConfigs[] = {
    {ToolkitKey::bannerUrl(), "BANNER_URL", textOf},
    {ToolkitKey::loadKmCert(), "LOAD_CERT_KM",
     [](const Json::Value& options, const char* key) {
         return ToolkitConv::boolText(GetBool(options, key));
     }},
    {ToolkitKey::phoneParam(), "PHONE_PARAM", textOf},
    {ToolkitKey::phoneUrl(), "PHONE_URL", textOf},
    {ToolkitKey::phoneVersion(), "PHONE_VERSION", textOf},
    {ToolkitKey::selectCertFirstButton(), "FIRST_BUTTON", textOf},
    // The time-stamp authority takes SHA-256 alone.
    {ToolkitKey::tsaHashAlg(), "TSA_HASH_ALG",
     [](const Json::Value&, const char*) { return std::string("5"); }},
    {ToolkitKey::tsaId(), "TSA_ID", textOf},
    {ToolkitKey::tsaPassword(), "TSA_PASSWORD", textOf},
    {ToolkitKey::tsaUrl(), "TSA_URL", textOf},
};

bool hasMember(const Json::Value& value, const char* key) {
    return value.isObject() && value.isMember(key);
}

/// The elements of a list; a value of any other kind has none.
const Json::Value& elementsOf(const Json::Value& items) {
    static const Json::Value kNone(Json::arrayValue);
    return items.isArray() ? items : kNone;
}

Json::Value chosen(Json::Value out, bool single) {
    return single && !out.empty() ? Json::Value(out[0]) : out;
}

}  // namespace

/// Makes the component forget the key, the selection and the products when the operation ends.
class ClearMemoryGuard {
public:
    explicit ClearMemoryGuard(QMToolkitObjectWraper& wrapper, bool armed = false)
        : wrapper_(&wrapper), armed_(armed) {}
    ClearMemoryGuard(const ClearMemoryGuard&) = delete;
    ClearMemoryGuard& operator=(const ClearMemoryGuard&) = delete;

    ~ClearMemoryGuard() {
        if (!armed_) {
            return;
        }
        try {
            wrapper_->ClearMemory();
            wrapper_->ClearMemory2();
        } catch (...) {
            // A failure that ended the operation is the one to report.
        }
    }

    void arm() { armed_ = true; }

private:
    QMToolkitObjectWraper* wrapper_;
    bool armed_;
};

// The shared steps.

int QMToolkitObject::setConfig(Options options) {
    if (options.isNull()) {
        return 0;
    }
    return wrapper_.SetConfig(
        GetString(options, ToolkitKey::siteName()), GetString(options, ToolkitKey::ldapInfo()),
        GetString(options, ToolkitKey::ctlInfo()), GetString(options, ToolkitKey::initPolicies()),
        GetBool(options, ToolkitKey::includeCertPath()),
        GetBool(options, ToolkitKey::includeSigningTime()),
        GetBool(options, ToolkitKey::includeCRL()), GetBool(options, ToolkitKey::includeContent()),
        GetBool(options, ToolkitKey::crlCheckOption()),
        GetBool(options, ToolkitKey::arlCheckOption()));
}

int QMToolkitObject::_setEachConfig(Options options) {
    const Json::Value* nested = Util::Json::Find(options, "infovine");
    for (const EachConfig& row : kEachConfigs) {
        if (hasMember(options, row.key)) {
            wrapper_.SetEachConfig(row.setting, row.convert(options, row.key));
        }
        // The nested group overrides, and is sent as it stands.
        if (nested && hasMember(*nested, row.key)) {
            wrapper_.SetEachConfig(row.setting, GetString(*nested, row.key));
        }
    }
    return 0;
}

int QMToolkitObject::selectCertificate(Options options) {
    const Json::Value medium = Util::Json::GetMember(options, ToolkitKey::defaultMediaType());
    int mediaType = 0;
    if (medium.isString()) {
        mediaType = ToolkitConv::storageTypeId(medium.asString());
    } else if (!medium.isNull()) {
        mediaType = GetInt(options, ToolkitKey::defaultMediaType());
    }
    const std::string password = GetString(options, ToolkitKey::password());
    const std::string subjectDN = GetString(options, ToolkitKey::subjectDN());
    if (!subjectDN.empty() && !password.empty()) {
        return wrapper_.SelectCertificate(mediaType, components::kSelectSilently,
                                          subjectDN + "|" + password);
    }
    if (!password.empty()) {
        return wrapper_.SelectCertificate(mediaType, components::kSelectByPassword, password);
    }
    return wrapper_.SelectCertificate(mediaType, components::kSelectBySubject, subjectDN);
}

int QMToolkitObject::checkVID(Options options) {
    const std::string ssn = GetString(options, ToolkitKey::ssn());
    if (ssn.empty()) {
        return 0;
    }
    if (const int result = wrapper_.VerifyVID(ssn); result != 0) {
        return result;
    }
    return ToolkitConv::isTrueText(wrapper_.getOutData()) ? 0 : kIdentityMismatch;
}

int QMToolkitObject::prepare(Options options) {
    int result = setConfig(options);
    if (result == 0) {
        result = _setEachConfig(options);
    }
    return result != 0 ? result : selectCertificate(options);
}

int QMToolkitObject::prepareSigning(Options options, ClearMemoryGuard& guard) {
    if (const int result = prepare(options); result != 0) {
        return result;
    }
    guard.arm();
    // Any failed identity check stops, also where a negative result once let the signing go on.
    return checkVID(options);
}

int QMToolkitObject::prepareEnvelope(Options options) {
    int result = setConfig(options);
    if (result == 0) {
        result = _setEachConfig(options);
    }
    return result != 0 ? result : setCipher(options);
}

int QMToolkitObject::setCipher(Options options) {
    int algorithm = 0;
    int mode = 0;
    ToolkitConv::parseCipherName(GetString(options, ToolkitKey::encrpytionAlgorithm()), algorithm,
                                 mode);
    return wrapper_.SetEncryptionAlgoAndMode(algorithm, mode);
}

Json::Value QMToolkitObject::makeError(int code) {
    const auto status = static_cast<int16_t>(code);
    std::string message;
    if (status == kIdentityMismatch) {
        message = "신원확인 정보가 일치하지 않습니다."_ko;
    } else if (status != 0) {
        message = wrapper_.GetErrorMessage();
    }
    return handler::makeErrorValue(message, status);
}

Response QMToolkitObject::answer(int code) {
    return handler::makeSuccessResponse(makeError(code));
}

Response QMToolkitObject::productOf(int code) {
    return code != 0 ? answer(code) : successAnswer(wrapper_.getOutData());
}

// Certificate properties.

std::string QMToolkitObject::certificatePropertyText(Text certificate, int identifier,
                                                     bool asNumber) {
    if (wrapper_.GetCertificatePropertyFromID(certificate, identifier) != 0) {
        return "";
    }
    return asNumber ? std::to_string(wrapper_.getOutDataNum()) : wrapper_.getOutData();
}

Json::Value QMToolkitObject::certificateProperties(Text certificate) {
    Json::Value properties(Json::objectValue);
    int identifier = 0;
    for (const char* key : kPropertyKeys) {
        properties[key] = certificatePropertyText(certificate, ++identifier, false);
    }
    properties["serialNumberDec"] = certificatePropertyText(certificate, kSerialNumber, true);
    properties["cert"] = certificate;
    return properties;
}

Json::Value QMToolkitObject::addSelectedCertInfo(Json::Value properties) {
    if (wrapper_.GetSelectedCertInfo(components::kSelectedMedium) == 0) {
        properties["storageType"] = wrapper_.getOutDataNum();
    }
    if (wrapper_.GetSelectedCertInfo(components::kSelectedPath) == 0) {
        properties["certPath"] = wrapper_.getOutData();
    }
    if (wrapper_.GetSelectedCertInfo(components::kSelectedKeyManagementCertificate) == 0) {
        properties["kmCert"] = wrapper_.getOutData();
    }
    return properties;
}

Json::Value QMToolkitObject::_getCertificateProperties() {
    if (wrapper_.GetCertificate(kSigningPair) != 0) {
        return Json::objectValue;
    }
    return addSelectedCertInfo(certificateProperties(wrapper_.getOutData()));
}

Response QMToolkitObject::getCertificateProperties(Text certificate, Options options) {
    if (!certificate.empty()) {
        return successAnswer(certificateProperties(certificate));
    }
    if (const int result = prepare(options); result != 0) {
        return answer(result);
    }
    if (const int result = wrapper_.GetCertificate(kSigningPair); result != 0) {
        const Response failure = answer(result);
        wrapper_.ClearMemory2();
        return failure;
    }
    return successAnswer(certificateProperties(wrapper_.getOutData()));
}

// Signing.

int QMToolkitObject::signDataElement(const Json::Value& element) {
    return wrapper_.SignData(element.isString() ? element.asString() : "");
}

int QMToolkitObject::signDataWithTimeStampElement(const Json::Value& element) {
    return wrapper_.SignDataWithTimeStampToken(element.isString() ? element.asString() : "");
}

int QMToolkitObject::signFileElement(const Json::Value& element) {
    return wrapper_.SignFile(GetString(element, ToolkitKey::dataFile()),
                             GetString(element, ToolkitKey::signedDataFile()));
}

int QMToolkitObject::genSignatureElement(const Json::Value& element) {
    return wrapper_.GenSignature(GetInt(element, ToolkitKey::dataType()),
                                 GetString(element, "data"));
}

Response QMToolkitObject::signList(Items items, Options options, bool single,
                                   const ListSigning& signing) {
    ClearMemoryGuard guard(wrapper_);
    if (const int result = prepareSigning(options, guard); result != 0) {
        return answer(result);
    }
    Json::Value out(Json::arrayValue);
    // One pair signs every item, so its properties are read once, after the first signature.
    std::optional<Json::Value> properties;
    for (const Json::Value& element : elementsOf(items)) {
        if (const int result = (this->*signing.sign)(element); result != 0) {
            return answer(result);
        }
        Json::Value object;
        object[signing.member] =
            signing.outputIsProduct ? wrapper_.getOutData() : signing.output(element);
        if (!properties) {
            properties = _getCertificateProperties();
        }
        object[ToolkitKey::certInfo()] = *properties;
        out.append(std::move(object));
    }
    return successAnswer(chosen(std::move(out), single));
}

Response QMToolkitObject::signData(Items items, Options options, bool single) {
    return signList(items, options, single,
                    {&QMToolkitObject::signDataElement, ToolkitKey::signedData(), true, nullptr});
}

Response QMToolkitObject::signDataWithTimeStampToken(Items items, Options options, bool single) {
    return signList(
        items, options, single,
        {&QMToolkitObject::signDataWithTimeStampElement, ToolkitKey::signedData(), true, nullptr});
}

Response QMToolkitObject::signFile(Items items, Options options, bool single) {
    return signList(items, options, single,
                    // The product is the file written, which may have another name than asked.
                    {&QMToolkitObject::signFileElement, ToolkitKey::signedFile(), true, nullptr});
}

Response QMToolkitObject::generateSignature(Items items, Options options, bool single) {
    return signList(
        items, options, single,
        {&QMToolkitObject::genSignatureElement, ToolkitKey::signature(), true, nullptr});
}

Response QMToolkitObject::signOne(Options options, const std::function<int()>& call,
                                  const std::function<Json::Value()>& value) {
    ClearMemoryGuard guard(wrapper_);
    if (const int result = prepareSigning(options, guard); result != 0) {
        return answer(result);
    }
    if (const int result = call(); result != 0) {
        return answer(result);
    }
    Json::Value data = value();
    data[ToolkitKey::certInfo()] = _getCertificateProperties();
    return successAnswer(std::move(data));
}

namespace {

/// The product under one member.
Json::Value productIn(const char* member, const std::string& product) {
    Json::Value data;
    data[member] = product;
    return data;
}

}  // namespace

Response QMToolkitObject::addSignInSignedData(Text signedData, Options options) {
    return signOne(
        options, [&] { return wrapper_.AddSignInSignedData(signedData); },
        [&] { return productIn(ToolkitKey::signedData(), wrapper_.getOutData()); });
}

Response QMToolkitObject::addSignInSignedFile(Text signedDataFile, Text addedSignedDataFile,
                                              Options options) {
    return signOne(
        options, [&] { return wrapper_.AddSignInSignedFile(signedDataFile, addedSignedDataFile); },
        [&] { return productIn(ToolkitKey::signedFile(), wrapper_.getOutData()); });
}

Response QMToolkitObject::makeSigData(bool requireBase64Encode, Text content, Text fileName,
                                      Text lastModificationTime, Options options) {
    const std::string sent = requireBase64Encode ? Util::Base64::Encode(content) : content;
    return signOne(
        options, [&] { return wrapper_.MakeSigData(sent, fileName, lastModificationTime); },
        [&] { return productIn("sigData", wrapper_.getOutData()); });
}

Response QMToolkitObject::makeSigFile(Text contentFilePath, Text sigFilePath, Options options) {
    return signOne(
        options, [&] { return wrapper_.MakeSigFile(contentFilePath, sigFilePath); },
        [&] { return productIn("sigFile", wrapper_.getOutData()); });
}

Response QMToolkitObject::addSignInSigData(Text sigData, Options options) {
    return signOne(
        options, [&] { return wrapper_.AddSignInSigData(sigData); },
        [&] { return productIn("sigData", wrapper_.getOutData()); });
}

Response QMToolkitObject::addSignInSigFile(Text sigFilePath, Text newSigFilePath, Options options) {
    return signOne(
        options, [&] { return wrapper_.AddSignInSigFile(sigFilePath, newSigFilePath); },
        [&] { return productIn("sigFile", wrapper_.getOutData()); });
}

Response QMToolkitObject::loginData(Text sessionId, Text ssn, Text userInfo, Options options) {
    const std::string kmCert = GetString(options, "loginDataKmCert");
    return signOne(
        options,
        [&] {
            const int result = wrapper_.SetPeerCertificate(kmCert);
            return result != 0 ? result : wrapper_.LoginData(sessionId, ssn, userInfo);
        },
        [&] { return productIn(ToolkitKey::loginData(), wrapper_.getOutData()); });
}

Response QMToolkitObject::getCertificatesAndKeys(Text data, Options options) {
    Json::Value keys;
    return signOne(
        options,
        [&] {
            const std::pair<int, const char*> steps[] = {{kSigningPair, "signCert"},
                                                         {kSigningPair, "signKey"},
                                                         {kKeyManagementPair, "kmCert"},
                                                         {kKeyManagementPair, "kmKey"}};
            bool certificate = true;
            for (const auto& [pair, member] : steps) {
                const int result = certificate ? wrapper_.GetCertificate(pair)
                                               : wrapper_.GetEnvelopedPriKey(pair, data);
                if (result != 0) {
                    return result;
                }
                keys[member] = wrapper_.getOutData();
                certificate = !certificate;
            }
            return 0;
        },
        [&] {
            Json::Value value;
            value["data"] = keys;
            return value;
        });
}

int QMToolkitObject::resolvePeerCertificate(const Json::Value& kmCertInfo, std::string& recipient) {
    if (kmCertInfo.isString()) {
        recipient = kmCertInfo.asString();
        return 0;
    }
    recipient = GetString(kmCertInfo, "cert");
    if (!recipient.empty()) {
        return 0;
    }
    const int result = wrapper_.GetDataFromLDAP(GetString(kmCertInfo, "url"), kCertificateData);
    if (result == 0) {
        recipient = wrapper_.getOutData();
    }
    return result;
}

int QMToolkitObject::makeBiddingDataItem(Text data, Text recipient, Text cipher, Json::Value& out) {
    int algorithm = 0;
    int mode = 0;
    ToolkitConv::parseCipherName(cipher, algorithm, mode);
    int result = wrapper_.SignData(data);
    if (result != 0) {
        return result;
    }
    const std::string signedData = wrapper_.getOutData();
    if ((result = wrapper_.SetEncryptionAlgoAndMode(algorithm, mode)) != 0 ||
        (result = wrapper_.SetPeerCertificate(recipient)) != 0 ||
        (result = wrapper_.EnvelopData(signedData)) != 0) {
        return result;
    }
    const std::string enveloped = wrapper_.getOutData();
    if ((result = wrapper_.SignData(enveloped)) != 0) {
        return result;
    }
    out[ToolkitKey::signedData()] = wrapper_.getOutData();
    out[ToolkitKey::certInfo()] = _getCertificateProperties();
    return 0;
}

int QMToolkitObject::makeBiddingFileItem(Text dataFile, Text signedDataFile, Text recipient,
                                         Text cipher, Json::Value& out) {
    int algorithm = 0;
    int mode = 0;
    ToolkitConv::parseCipherName(cipher, algorithm, mode);
    int result = wrapper_.SignFile(dataFile, signedDataFile);
    if (result != 0) {
        return result;
    }
    // An existing file is not replaced, so the later steps work on the file that was written.
    const std::string written = wrapper_.getOutData();
    if ((result = wrapper_.SetEncryptionAlgoAndMode(algorithm, mode)) != 0 ||
        (result = wrapper_.SetPeerCertificate(recipient)) != 0 ||
        (result = wrapper_.EnvelopFile(written, written)) != 0) {
        return result;
    }
    static_cast<void>(wrapper_.getOutData());
    if ((result = wrapper_.SignFile(written, written)) != 0) {
        return result;
    }
    out[ToolkitKey::signedFile()] = wrapper_.getOutData();
    out[ToolkitKey::certInfo()] = _getCertificateProperties();
    return 0;
}

int QMToolkitObject::makeBiddingItem(const Json::Value& element, Text recipient, Text cipher,
                                     Json::Value& out) {
    const std::string data = GetString(element, "data");
    if (!data.empty()) {
        return makeBiddingDataItem(data, recipient, cipher, out);
    }
    return makeBiddingFileItem(GetString(element, ToolkitKey::dataFile()),
                               GetString(element, ToolkitKey::signedDataFile()), recipient, cipher,
                               out);
}

Response QMToolkitObject::makeBiddingData(Items items, const Json::Value& kmCertInfo,
                                          Options options) {
    ClearMemoryGuard guard(wrapper_);
    if (const int result = prepareSigning(options, guard); result != 0) {
        return answer(result);
    }
    std::string recipient;
    if (const int result = resolvePeerCertificate(kmCertInfo, recipient); result != 0) {
        return answer(result);
    }
    const std::string cipher = GetString(options, ToolkitKey::encrpytionAlgorithm());
    Json::Value out(Json::arrayValue);
    for (const Json::Value& element : elementsOf(items)) {
        Json::Value object;
        if (const int result = makeBiddingItem(element, recipient, cipher, object); result != 0) {
            return answer(result);
        }
        out.append(std::move(object));
    }
    return successAnswer(std::move(out));
}

Response QMToolkitObject::genSignatureStart(Options options) {
    stagingEnded_ = false;
    // No guard: the selection stays for the signatures that follow.
    if (const int result = prepare(options); result != 0) {
        return answer(result);
    }
    if (const int result = checkVID(options); result != 0) {
        return answer(result);
    }
    Json::Value data;
    data[ToolkitKey::certInfo()] = _getCertificateProperties();
    return successAnswer(std::move(data));
}

Response QMToolkitObject::runGenSignature(Items items) {
    if (stagingEnded_.exchange(false)) {
        // Ended by a clear on another thread.
        const ClearMemoryGuard clear(wrapper_, true);
    }
    Json::Value out(Json::arrayValue);
    for (const Json::Value& element : elementsOf(items)) {
        if (const int result = genSignatureElement(element); result != 0) {
            return answer(result);
        }
        Json::Value object;
        object[ToolkitKey::signature()] = wrapper_.getOutData();
        object[ToolkitKey::certInfo()] = _getCertificateProperties();
        out.append(std::move(object));
    }
    return successAnswer(chosen(std::move(out), true));
}

Response QMToolkitObject::genSignatureRun(Items items) {
    return runGenSignature(items);
}

Response QMToolkitObject::genSignatureRunAndClear(Items items) {
    const ClearMemoryGuard guard(wrapper_, true);
    return runGenSignature(items);
}

Response QMToolkitObject::genSignatureClear() {
    stagingEnded_ = true;
    const ClearMemoryGuard guard(wrapper_, true);
    return successAnswer(Json::arrayValue);
}

// Verification.

Json::Value QMToolkitObject::addTimeStampTokenInfo(int signer) {
    const auto text = [&](int status) { return status == 0 ? wrapper_.getOutData() : ""; };
    Json::Value info;
    info["serverDN"] = text(wrapper_.GetTimeStampServerDN(signer));
    info["genTime"] = text(wrapper_.GetTimeStampTokenGenTime(signer));
    info["serialNumber"] = text(wrapper_.GetTimeStampTokenSerialNumber(signer));
    return info;
}

int QMToolkitObject::buildSignerInfo(Json::Value& list, bool certValidation) {
    list = Json::arrayValue;
    if (const int result = wrapper_.GetSignerCount(); result != 0) {
        return result;
    }
    const int count = wrapper_.getOutDataNum();
    for (int signer = 1; signer <= count; ++signer) {
        int result = wrapper_.GetSignerDN(signer);
        const std::string dn = result == 0 ? wrapper_.getOutData() : "";
        if (result != 0 || (result = wrapper_.GetSignerCert(signer)) != 0) {
            return result;
        }
        const std::string cert = wrapper_.getOutData();
        if ((result = wrapper_.GetSigningTime(signer)) != 0) {
            return result;
        }
        Json::Value object;
        object[ToolkitKey::subjectDN()] = dn;
        object[ToolkitKey::signingTime()] = wrapper_.getOutData();
        object[ToolkitKey::certInfo()] = certificateProperties(cert);
        object["timeStampTokenInfo"] = addTimeStampTokenInfo(signer);
        if (certValidation) {
            Json::Value validation;
            const int finding = static_cast<int16_t>(wrapper_.CertificateValidation(cert));
            const std::string text = finding != 0 ? wrapper_.getOutData() : "";
            validation["code"] = finding;
            validation["errorMessage"] =
                finding == kRevoked ? "유효하지 않은 인증서입니다;"_ko : text;
            validation[ToolkitKey::certRevokedTime()] = finding == kRevoked ? text : "";
            object[ToolkitKey::certValidation()] = std::move(validation);
        }
        list.append(std::move(object));
    }
    return 0;
}

Response QMToolkitObject::verifySignedData(bool certValidation, Text data, Options options) {
    ClearMemoryGuard guard(wrapper_);
    int result = setConfig(options);
    if (result == 0) {
        result = wrapper_.VerifySignedData(data, "");
    }
    if (result != 0) {
        return answer(result);
    }
    guard.arm();
    Json::Value value;
    value[ToolkitKey::content()] = wrapper_.getOutData();
    if ((result = buildSignerInfo(value[ToolkitKey::signerInfo()], certValidation)) != 0) {
        return answer(result);
    }
    return successAnswer(std::move(value));
}

Response QMToolkitObject::verifySignedFile(bool certValidation, Text signedDataFile, Text dataFile,
                                           Text contentFile, Options options) {
    ClearMemoryGuard guard(wrapper_);
    // Any failure of the settings stops: the earlier ones might not check what the page asked.
    int result = setConfig(options);
    if (result == 0) {
        result = wrapper_.VerifySignedFile(signedDataFile, dataFile, contentFile);
    }
    if (result != 0) {
        return answer(result);
    }
    guard.arm();
    Json::Value value;
    value[ToolkitKey::content()] = dataFile.empty() ? dataFile : wrapper_.getOutData();
    if ((result = buildSignerInfo(value[ToolkitKey::signerInfo()], certValidation)) != 0) {
        return answer(result);
    }
    return successAnswer(std::move(value));
}

int QMToolkitObject::addSigInfo(Json::Value& object) {
    const std::pair<int, const char*> items[] = {
        {components::kSigContent, "content"},
        {components::kSigFileName, "fileName"},
        {components::kSigModificationTime, "lastModifyTime"}};
    for (const auto& [item, member] : items) {
        if (const int result = wrapper_.GetSigInfo(item); result != 0) {
            return result;
        }
        object[member] = wrapper_.getOutData();
    }
    return 0;
}

Response QMToolkitObject::verifySig(bool requireBase64Decode, Options options, Text contentFolder,
                                    const std::function<int()>& call) {
    const bool certValidation = GetBool(options, ToolkitKey::certValidation());
    int result = setConfig(options);
    if (result == 0) {
        result = call();
    }
    Json::Value value;
    if (result == 0 && !contentFolder.empty()) {
        // The content may have been written under another name than the document's.
        value["contentFile"] = wrapper_.getOutData();
    }
    if (result == 0) {
        result = addSigInfo(value);
    }
    if (result != 0) {
        return answer(result);
    }
    if (requireBase64Decode) {
        value[ToolkitKey::content()] =
            Util::Base64::Decode(value[ToolkitKey::content()].asString());
    }
    if ((result = buildSignerInfo(value[ToolkitKey::signerInfo()], certValidation)) != 0) {
        return answer(result);
    }
    return successAnswer(std::move(value));
}

Response QMToolkitObject::verifySigData(bool requireBase64Decode, Text sigData,
                                        Text contentFolderPath, Options options) {
    return verifySig(requireBase64Decode, options, contentFolderPath,
                     [&] { return wrapper_.VerifySigData(sigData, contentFolderPath); });
}

Response QMToolkitObject::verifySigFile(Text sigFilePath, Text contentFolderPath, Options options) {
    return verifySig(false, options, contentFolderPath,
                     [&] { return wrapper_.VerifySigFile(sigFilePath, contentFolderPath); });
}

Response QMToolkitObject::verifySignature(int dataType, Text data, Text signature, Text cert) {
    if (const int result = wrapper_.VerifySignature(dataType, data, signature, cert); result != 0) {
        return answer(result);
    }
    Json::Value value;
    value["result"] = true;
    return successAnswer(std::move(value));
}

Response QMToolkitObject::verifyVID(Options options, Text ssn) {
    int result = prepare(options);
    if (result == 0) {
        result = wrapper_.VerifyVID(ssn);
    }
    if (result != 0) {
        return answer(result);
    }
    if (!ToolkitConv::isTrueText(wrapper_.getOutData())) {
        return answer(kIdentityMismatch);
    }
    Json::Value value;
    value["result"] = true;
    value[ToolkitKey::certInfo()] = _getCertificateProperties();
    if (wrapper_.GetRandomInKey() == 0) {
        static_cast<void>(wrapper_.getOutData());
    }
    return successAnswer(std::move(value));
}

Response QMToolkitObject::verifyVID2(Text cert, Text ssn, Text r) {
    if (const int result = wrapper_.VerifyVID2(cert, ssn, r); result != 0) {
        return answer(result);
    }
    if (!ToolkitConv::isTrueText(wrapper_.getOutData())) {
        return answer(kIdentityMismatch);
    }
    Json::Value value;
    value["result"] = true;
    value[ToolkitKey::certInfo()] = certificateProperties(cert);
    return successAnswer(std::move(value));
}

// Encryption, envelopes, hashes and utilities.

int QMToolkitObject::prepareSymmetricKey(const Json::Value& key, SymmetricKey& out) {
    if (key.isString()) {
        int result = wrapper_.GenerateSymmetricKey(key.asString());
        if (result != 0) {
            return result;
        }
        out.key = wrapper_.getOutData();
        if ((result = wrapper_.GetSymmetricIV()) != 0) {
            return result;
        }
        out.iv = wrapper_.getOutData();
        return 0;
    }
    out.key = GetString(key, ToolkitKey::key());
    out.iv = GetString(key, ToolkitKey::iv());
    return wrapper_.SetSymmetricKeyAndIV(out.key, out.iv);
}

Response QMToolkitObject::symmetric(Options options, const Json::Value& key,
                                    const std::function<int(Text key)>& call,
                                    const std::function<Json::Value()>& value) {
    SymmetricKey symmetricKey;
    int result = setCipher(options);
    // Any failure of the key stops, so that nothing runs under a key that was not made.
    if (result == 0) {
        result = prepareSymmetricKey(key, symmetricKey);
    }
    if (result == 0) {
        result = call(symmetricKey.key);
    }
    return result != 0 ? answer(result) : successAnswer(value());
}

Response QMToolkitObject::encryptData(Text data, const Json::Value& key, Options options) {
    return symmetric(
        options, key, [&](Text k) { return wrapper_.EncryptData(data, k); },
        [&] { return Json::Value(wrapper_.getOutData()); });
}

Response QMToolkitObject::decryptData(Text data, const Json::Value& key, Options options) {
    return symmetric(
        options, key, [&](Text k) { return wrapper_.DecryptData(data, k); },
        [&] { return Json::Value(wrapper_.getOutData()); });
}

Response QMToolkitObject::encryptFile(Text dataFile, Text encryptedDataFile, const Json::Value& key,
                                      Options options) {
    return symmetric(
        options, key,
        [&](Text k) { return wrapper_.QMEncryptFile(dataFile, encryptedDataFile, k); },
        [&] { return Json::Value(wrapper_.getOutData()); });
}

Response QMToolkitObject::decryptFile(Text encryptedDataFile, Text dataFile, const Json::Value& key,
                                      Options options) {
    return symmetric(
        options, key,
        [&](Text k) { return wrapper_.QMDecryptFile(encryptedDataFile, dataFile, k); },
        [&] { return Json::Value(wrapper_.getOutData()); });
}

Response QMToolkitObject::envelope(Options options, Text kmCert, const std::function<int()>& call,
                                   const std::function<Json::Value()>& value) {
    int result = prepareEnvelope(options);
    if (result == 0) {
        result = wrapper_.SetPeerCertificate(kmCert);
    }
    if (result == 0) {
        result = call();
    }
    return result != 0 ? answer(result) : successAnswer(value());
}

Response QMToolkitObject::envelopData(Text data, Text kmCert, Options options) {
    return envelope(
        options, kmCert, [&] { return wrapper_.EnvelopData(data); },
        [&] { return Json::Value(wrapper_.getOutData()); });
}

Response QMToolkitObject::envelopFile(Text dataFile, Text envelopedDataFile, Text kmCert,
                                      Options options) {
    return envelope(
        options, kmCert, [&] { return wrapper_.EnvelopFile(dataFile, envelopedDataFile); },
        [&] { return Json::Value(wrapper_.getOutData()); });
}

Response QMToolkitObject::openEnvelope(Options options, const std::function<int()>& call,
                                       const std::function<Json::Value()>& value) {
    ClearMemoryGuard guard(wrapper_);
    int result = prepareEnvelope(options);
    if (result == 0) {
        result = selectCertificate(options);
    }
    if (result != 0) {
        return answer(result);
    }
    guard.arm();
    if ((result = call()) != 0) {
        return answer(result);
    }
    return successAnswer(value());
}

Json::Value QMToolkitObject::getKeyInfo() {
    std::string algorithm;
    if (wrapper_.GetEncryptionAlgorithm() == 0) {
        algorithm = ToolkitConv::cipherAlgorithmName(wrapper_.getOutDataNum());
    }
    algorithm += "-";
    if (wrapper_.GetEncryptionMode() == 0) {
        algorithm += ToolkitConv::cipherModeName(wrapper_.getOutDataNum());
    }
    Json::Value info;
    info["algorithm"] = algorithm;
    info[ToolkitKey::key()] = wrapper_.GetSymmetricKey() == 0 ? wrapper_.getOutData() : "";
    info[ToolkitKey::iv()] = wrapper_.GetSymmetricIV() == 0 ? wrapper_.getOutData() : "";
    return info;
}

Response QMToolkitObject::decryptEnvelopedData(Text envelopedData, Options options) {
    return openEnvelope(
        options, [&] { return wrapper_.DecryptEnvelopedData(envelopedData); },
        [&] {
            Json::Value value;
            value["data"] = wrapper_.getOutData();
            value["keyInfo"] = getKeyInfo();
            return value;
        });
}

Response QMToolkitObject::decryptEnvelopedFile(Text envelopedDataFile, Text dataFile,
                                               Options options) {
    return openEnvelope(
        options, [&] { return wrapper_.DecryptEnvelopedFile(envelopedDataFile, dataFile); },
        [&] {
            Json::Value value;
            value[ToolkitKey::dataFile()] = wrapper_.getOutData();
            value["keyInfo"] = getKeyInfo();
            return value;
        });
}

Response QMToolkitObject::hashData(Text algorithm, Text data) {
    return productOf(wrapper_.HashData(ToolkitConv::hashAlgorithmId(algorithm), data));
}

Response QMToolkitObject::hashFile(Text algorithm, Text dataFile) {
    return productOf(wrapper_.HashFile(ToolkitConv::hashAlgorithmId(algorithm), dataFile));
}

Response QMToolkitObject::base64EncodeData(Text data) {
    return productOf(wrapper_.Base64EncodeData(data));
}

Response QMToolkitObject::base64DecodeData(Text data) {
    return productOf(wrapper_.Base64DecodeData(data));
}

Response QMToolkitObject::generateRandomNumber(int length) {
    return productOf(wrapper_.GenerateRandomNumber(length));
}

Response QMToolkitObject::getDataFromLDAP(int dataType, Text url, Options options) {
    if (const int result = setConfig(options); result != 0) {
        return answer(result);
    }
    return productOf(wrapper_.GetDataFromLDAP(url, dataType));
}

}  // namespace jxobject

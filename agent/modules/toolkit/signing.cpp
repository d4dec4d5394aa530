// Signing with the user's certificate: lists of data, files and generated signatures, a staged
// signature over several requests, signatures added to signed data and sig documents, and bidding
// documents, signed, enveloped for a recipient and signed again.
#include <optional>

#include "agent/modules/toolkit/toolkit_commands.h"
#include "agent/modules/toolkit_conv.h"
#include "agent/modules/toolkit_key.h"
#include "common/base64.h"

namespace jxobject::toolkit {
namespace {

using Util::Json::GetBool;
using Util::Json::GetInt;
using Util::Json::GetString;
using Toolkit = Object::Toolkit;

constexpr int kCertificateData = 3;

/// One element of a signing list: the component's call and the answer's member for its product.
struct ListSigning {
    int (*sign)(Toolkit& toolkit, const Json::Value& element);
    const char* member;
};

/// A string element is the data; any other is signed as the empty text.
std::string dataOf(const Json::Value& element) {
    return element.isString() ? element.asString() : "";
}

int signText(Toolkit& toolkit, const Json::Value& element) {
    return toolkit.call<&IQMToolkit::SignData>(dataOf(element));
}

int signTextWithTimeStamp(Toolkit& toolkit, const Json::Value& element) {
    return toolkit.call<&IQMToolkit::SignDataWithTimeStampToken>(dataOf(element));
}

int signNamedFile(Toolkit& toolkit, const Json::Value& element) {
    return toolkit.call<&IQMToolkit::SignFile>(GetString(element, ToolkitKey::dataFile()),
                                               GetString(element, ToolkitKey::signedDataFile()));
}

int generate(Toolkit& toolkit, const Json::Value& element) {
    return toolkit.call<&IQMToolkit::GenSignature>(GetInt(element, ToolkitKey::dataType()),
                                                   GetString(element, ToolkitKey::data()));
}

constexpr ListSigning kSignedData = {signText, ToolkitKey::signedData()};
constexpr ListSigning kTimeStampedData = {signTextWithTimeStamp, ToolkitKey::signedData()};
// The product is the file written, which may have another name than asked.
constexpr ListSigning kSignedFile = {signNamedFile, ToolkitKey::signedFile()};
constexpr ListSigning kGeneratedSignature = {generate, ToolkitKey::signature()};

/// The elements of a list; a value of any other kind has none.
const Json::Value& elementsOf(const Json::Value& items) {
    static const Json::Value kNone(Json::arrayValue);
    return items.isArray() ? items : kNone;
}

Json::Value chosen(Json::Value out, bool single) {
    return single && !out.empty() ? Json::Value(out[0]) : out;
}

/// The signing steps, then each element signed; `single` answers with the first alone.
Response signList(Object& object, const Json::Value& items, const Json::Value& options, bool single,
                  const ListSigning& signing) {
    ClearMemoryGuard guard(object.toolkit());
    object.prepare(options, Object::kSigning, &guard);
    Json::Value out(Json::arrayValue);
    // One pair signs every item, so its properties are read once, after the first signature.
    std::optional<Json::Value> properties;
    for (const Json::Value& element : elementsOf(items)) {
        Json::Value entry;
        entry[signing.member] = object.product(signing.sign(object.toolkit(), element));
        if (!properties) {
            properties = object._getCertificateProperties();
        }
        entry[ToolkitKey::certInfo()] = *properties;
        out.append(std::move(entry));
    }
    return successAnswer(chosen(std::move(out), single));
}

/// An array of data as it is, signed into an array; any other value as one text, answered alone.
Response signTexts(Object& object, const Request& request, const ListSigning& signing) {
    const Json::Value data = Util::Json::GetMember(request.getParam(), ToolkitKey::data());
    if (data.isArray()) {
        return signList(object, data, request.getOptions(), false, signing);
    }
    return signList(object, listOf(text(request, ToolkitKey::data())), request.getOptions(), true,
                    signing);
}

/// An array as it is; any other value as the one element of a list answered alone.
Response listOrOne(Object& object, const Request& request, const ListSigning& signing) {
    const Json::Value data =
        Util::Json::GetValue(request.getParam(), ToolkitKey::data(), Json::arrayValue);
    if (data.isArray()) {
        return signList(object, data, request.getOptions(), false, signing);
    }
    return signList(object, listOf(data), request.getOptions(), true, signing);
}

/// A string as a list of one; any other value as it is, answered as a list.
Response signAll(Object& object, const Request& request, Json::Value data,
                 const ListSigning& signing) {
    if (data.isString()) {
        data = listOf(std::move(data));
    }
    return signList(object, data, request.getOptions(), false, signing);
}

/// The request's one generated-signature item.
Json::Value generatedSignatureItems(const Request& request) {
    Json::Value item;
    item[ToolkitKey::dataType()] = GetInt(request.getParam(), ToolkitKey::dataType());
    item[ToolkitKey::data()] = text(request, ToolkitKey::data());
    return listOf(std::move(item));
}

/// The staged signature: each item signed with what the component holds, the first answered.
Response runStagedSignature(Object& object, const Json::Value& items) {
    if (object.takeStagingEnd()) {
        // Ended by a clear on another thread.
        const ClearMemoryGuard clear(object.toolkit(), true);
    }
    Json::Value out(Json::arrayValue);
    for (const Json::Value& element : elementsOf(items)) {
        Json::Value entry;
        entry[ToolkitKey::signature()] = object.product(generate(object.toolkit(), element));
        entry[ToolkitKey::certInfo()] = object._getCertificateProperties();
        out.append(std::move(entry));
    }
    return successAnswer(chosen(std::move(out), true));
}

/// The product under one member.
Json::Value productIn(const char* member, const std::string& product) {
    Json::Value data;
    data[member] = product;
    return data;
}

/// A signature with a product: the call's answer under `member`, with "certInfo".
template <typename Call>
Response signOne(Object& object, const Request& request, const char* member, Call call) {
    const auto sign = [&] { return productIn(member, object.product(call())); };
    return object.signOnce(request.getOptions(), sign);
}

// Bidding documents.

/// The recipient's certificate: given as a text or as "cert", or else read from "url".
std::string resolvePeerCertificate(Object& object, const Json::Value& kmCertInfo) {
    if (kmCertInfo.isString()) {
        return kmCertInfo.asString();
    }
    const std::string recipient = GetString(kmCertInfo, ToolkitKey::cert());
    if (!recipient.empty()) {
        return recipient;
    }
    return object.product(object.toolkit().call<&IQMToolkit::GetDataFromLDAP>(
        GetString(kmCertInfo, ToolkitKey::url()), kCertificateData));
}

void setEnvelope(Object& object, const std::string& recipient, const std::string& cipher) {
    int algorithm = 0;
    int mode = 0;
    ToolkitConv::parseCipherName(cipher, algorithm, mode);
    object.check(object.toolkit().call<&IQMToolkit::SetEncryptionAlgoAndMode>(algorithm, mode));
    object.check(object.toolkit().call<&IQMToolkit::SetPeerCertificate>(recipient));
}

Json::Value makeBiddingDataItem(Object& object, const std::string& data,
                                const std::string& recipient, const std::string& cipher) {
    Toolkit& toolkit = object.toolkit();
    const std::string signedData = object.product(toolkit.call<&IQMToolkit::SignData>(data));
    setEnvelope(object, recipient, cipher);
    const std::string enveloped =
        object.product(toolkit.call<&IQMToolkit::EnvelopData>(signedData));
    Json::Value out;
    out[ToolkitKey::signedData()] = object.product(toolkit.call<&IQMToolkit::SignData>(enveloped));
    out[ToolkitKey::certInfo()] = object._getCertificateProperties();
    return out;
}

Json::Value makeBiddingFileItem(Object& object, const std::string& dataFile,
                                const std::string& signedDataFile, const std::string& recipient,
                                const std::string& cipher) {
    Toolkit& toolkit = object.toolkit();
    // An existing file is not replaced, so the later steps work on the file that was written.
    const std::string written =
        object.product(toolkit.call<&IQMToolkit::SignFile>(dataFile, signedDataFile));
    setEnvelope(object, recipient, cipher);
    static_cast<void>(object.product(toolkit.call<&IQMToolkit::EnvelopFile>(written, written)));
    Json::Value out;
    out[ToolkitKey::signedFile()] =
        object.product(toolkit.call<&IQMToolkit::SignFile>(written, written));
    out[ToolkitKey::certInfo()] = object._getCertificateProperties();
    return out;
}

Json::Value makeBiddingItem(Object& object, const Json::Value& element,
                            const std::string& recipient, const std::string& cipher) {
    const std::string data = GetString(element, ToolkitKey::data());
    if (!data.empty()) {
        return makeBiddingDataItem(object, data, recipient, cipher);
    }
    return makeBiddingFileItem(object, GetString(element, ToolkitKey::dataFile()),
                               GetString(element, ToolkitKey::signedDataFile()), recipient, cipher);
}

}  // namespace

Response signData(Object& object, const Request& request) {
    return signTexts(object, request, kSignedData);
}

Response signDataWithTimeStampToken(Object& object, const Request& request) {
    return signTexts(object, request, kTimeStampedData);
}

Response multiSignData(Object& object, const Request& request) {
    return signAll(object, request, Util::Json::GetObject(request.getParam(), ToolkitKey::data()),
                   kSignedData);
}

Response multiSignDataWithTimeStampToken(Object& object, const Request& request) {
    return signAll(object, request,
                   Util::Json::GetValue(request.getParam(), ToolkitKey::data(), Json::arrayValue),
                   kTimeStampedData);
}

Response signFile(Object& object, const Request& request) {
    Json::Value item;
    item[ToolkitKey::dataFile()] = text(request, ToolkitKey::dataFile());
    item[ToolkitKey::signedDataFile()] = text(request, ToolkitKey::signedDataFile());
    return signList(object, listOf(std::move(item)), request.getOptions(), true, kSignedFile);
}

Response multiSignFile(Object& object, const Request& request) {
    return listOrOne(object, request, kSignedFile);
}

Response generateSignature(Object& object, const Request& request) {
    return signList(object, generatedSignatureItems(request), request.getOptions(), true,
                    kGeneratedSignature);
}

Response multiGenerateSignature(Object& object, const Request& request) {
    return listOrOne(object, request, kGeneratedSignature);
}

Response genSignatureStart(Object& object, const Request& request) {
    object.startStaging();
    // No guard: the selection stays for the signatures that follow.
    object.prepare(request.getOptions(), Object::kSigning);
    Json::Value data;
    data[ToolkitKey::certInfo()] = object._getCertificateProperties();
    return successAnswer(std::move(data));
}

Response genSignatureRun(Object& object, const Request& request) {
    return runStagedSignature(object, generatedSignatureItems(request));
}

Response genSignatureRunAndClear(Object& object, const Request& request) {
    const ClearMemoryGuard guard(object.toolkit(), true);
    return runStagedSignature(object, generatedSignatureItems(request));
}

Response genSignatureClear(Object& object, const Request& /*request*/) {
    object.endStaging();
    const ClearMemoryGuard guard(object.toolkit(), true);
    return successAnswer(Json::arrayValue);
}

Response addSignInSignedData(Object& object, const Request& request) {
    const std::string signedData = text(request, ToolkitKey::signedData());
    const auto add = [&] {
        return object.toolkit().call<&IQMToolkit::AddSignInSignedData>(signedData);
    };
    return signOne(object, request, ToolkitKey::signedData(), add);
}

Response addSignInSignedFile(Object& object, const Request& request) {
    const std::string signedDataFile = text(request, ToolkitKey::signedDataFile());
    const std::string addedSignedDataFile = text(request, ToolkitKey::addedSignedDataFile());
    const auto add = [&] {
        return object.toolkit().call<&IQMToolkit::AddSignInSignedFile>(signedDataFile,
                                                                       addedSignedDataFile);
    };
    return signOne(object, request, ToolkitKey::signedFile(), add);
}

Response makeSigData(Object& object, const Request& request) {
    const std::string content = text(request, ToolkitKey::content());
    const std::string fileName = text(request, ToolkitKey::fileName());
    const std::string lastModificationTime = text(request, ToolkitKey::lastModificationTime());
    const std::string sent = GetBool(request.getOptions(), ToolkitKey::requireBase64Encode())
                                 ? Util::Base64::Encode(content)
                                 : content;
    const auto make = [&] {
        return object.toolkit().call<&IQMToolkit::MakeSigData>(sent, fileName,
                                                               lastModificationTime);
    };
    return signOne(object, request, ToolkitKey::sigData(), make);
}

Response makeSigFile(Object& object, const Request& request) {
    const std::string contentFilePath = text(request, ToolkitKey::contentFilePath());
    const std::string sigFilePath = text(request, ToolkitKey::sigFilePath());
    const auto make = [&] {
        return object.toolkit().call<&IQMToolkit::MakeSigFile>(contentFilePath, sigFilePath);
    };
    return signOne(object, request, ToolkitKey::sigFile(), make);
}

Response addSignInSigData(Object& object, const Request& request) {
    const std::string sigData = text(request, ToolkitKey::sigData());
    const auto add = [&] { return object.toolkit().call<&IQMToolkit::AddSignInSigData>(sigData); };
    return signOne(object, request, ToolkitKey::sigData(), add);
}

Response addSignInSigFile(Object& object, const Request& request) {
    const std::string sigFilePath = text(request, ToolkitKey::sigFilePath());
    const std::string newSigFilePath = text(request, ToolkitKey::newSigFilePath());
    const auto add = [&] {
        return object.toolkit().call<&IQMToolkit::AddSignInSigFile>(sigFilePath, newSigFilePath);
    };
    return signOne(object, request, ToolkitKey::sigFile(), add);
}

Response makeBiddingData(Object& object, const Request& request) {
    const Json::Value kmCertInfo =
        Util::Json::GetObject(request.getParam(), ToolkitKey::kmCertInfo());
    Json::Value data = Util::Json::GetObject(request.getParam(), ToolkitKey::data());
    if (!data.isArray()) {
        data = listOf(std::move(data));
    }
    const Json::Value& options = request.getOptions();
    ClearMemoryGuard guard(object.toolkit());
    object.prepare(options, Object::kSigning, &guard);
    const std::string recipient = resolvePeerCertificate(object, kmCertInfo);
    const std::string cipher = GetString(options, ToolkitKey::encrpytionAlgorithm());
    Json::Value out(Json::arrayValue);
    for (const Json::Value& element : elementsOf(data)) {
        out.append(makeBiddingItem(object, element, recipient, cipher));
    }
    return successAnswer(std::move(out));
}

}  // namespace jxobject::toolkit

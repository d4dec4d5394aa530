// Symmetric encryption of data and files under a page's key, envelopes for a recipient's
// key-management certificate, and envelopes opened with the user's own key.
#include "agent/modules/toolkit/toolkit_commands.h"
#include "agent/modules/toolkit_conv.h"
#include "agent/modules/toolkit_key.h"

namespace jxobject::toolkit {
namespace {

using Util::Json::GetString;

/// The key text for the component: made from a text, or given with its IV in an object.
std::string prepareSymmetricKey(Object& object, const Json::Value& key) {
    Object::Toolkit& toolkit = object.toolkit();
    if (key.isString()) {
        std::string made =
            object.product(toolkit.call<&IQMToolkit::GenerateSymmetricKey>(key.asString()));
        static_cast<void>(object.product(toolkit.call<&IQMToolkit::GetSymmetricIV>()));
        return made;
    }
    const std::string given = GetString(key, ToolkitKey::key());
    object.check(
        toolkit.call<&IQMToolkit::SetSymmetricKeyAndIV>(given, GetString(key, ToolkitKey::iv())));
    return given;
}

/// The cipher and the key set, then `call` with the key; its product is the answer.
template <typename Call>
Response symmetric(Object& object, const Request& request, Call call) {
    const Json::Value key = Util::Json::GetObject(request.getParam(), ToolkitKey::key());
    object.prepare(request.getOptions(), Object::kCipher);
    // Any failure of the key stops, so that nothing runs under a key that was not made.
    const std::string keyText = prepareSymmetricKey(object, key);
    return successAnswer(object.product(call(keyText)));
}

/// The settings, the cipher and the recipient, then `call`; its product is the answer.
template <typename Call>
Response envelope(Object& object, const Request& request, Call call) {
    object.prepare(request.getOptions(), Object::kConfigured | Object::kCipher);
    object.check(object.toolkit().call<&IQMToolkit::SetPeerCertificate>(
        text(request, ToolkitKey::kmCert())));
    return successAnswer(object.product(call()));
}

Json::Value getKeyInfo(Object::Toolkit& toolkit) {
    std::string algorithm;
    if (toolkit.call<&IQMToolkit::GetEncryptionAlgorithm>() == 0) {
        algorithm = ToolkitConv::cipherAlgorithmName(toolkit.call<&IQMToolkit::getOutDataNum>());
    }
    algorithm += "-";
    if (toolkit.call<&IQMToolkit::GetEncryptionMode>() == 0) {
        algorithm += ToolkitConv::cipherModeName(toolkit.call<&IQMToolkit::getOutDataNum>());
    }
    Json::Value info;
    info[ToolkitKey::algorithm()] = algorithm;
    info[ToolkitKey::key()] = toolkit.call<&IQMToolkit::GetSymmetricKey>() == 0
                                  ? toolkit.call<&IQMToolkit::getOutData>()
                                  : "";
    info[ToolkitKey::iv()] = toolkit.call<&IQMToolkit::GetSymmetricIV>() == 0
                                 ? toolkit.call<&IQMToolkit::getOutData>()
                                 : "";
    return info;
}

/// The settings, the cipher and the user's certificate, then `call`; its product under `member`
/// with the key that opened the envelope.
template <typename Call>
Response openEnvelope(Object& object, const Request& request, const char* member, Call call) {
    ClearMemoryGuard guard(object.toolkit());
    object.prepare(request.getOptions(), Object::kSelected | Object::kCipher, &guard);
    Json::Value value;
    value[member] = object.product(call());
    value[ToolkitKey::keyInfo()] = getKeyInfo(object.toolkit());
    return successAnswer(std::move(value));
}

}  // namespace

Response encryptData(Object& object, const Request& request) {
    const std::string data = text(request, ToolkitKey::data());
    const auto run = [&](const std::string& key) {
        return object.toolkit().call<&IQMToolkit::EncryptData>(data, key);
    };
    return symmetric(object, request, run);
}

Response decryptData(Object& object, const Request& request) {
    const std::string data = text(request, ToolkitKey::data());
    const auto run = [&](const std::string& key) {
        return object.toolkit().call<&IQMToolkit::DecryptData>(data, key);
    };
    return symmetric(object, request, run);
}

Response encryptFile(Object& object, const Request& request) {
    const std::string dataFile = text(request, ToolkitKey::dataFile());
    const std::string encryptedDataFile = text(request, ToolkitKey::encryptedDataFile());
    const auto run = [&](const std::string& key) {
        return object.toolkit().call<&IQMToolkit::QMEncryptFile>(dataFile, encryptedDataFile, key);
    };
    return symmetric(object, request, run);
}

Response decryptFile(Object& object, const Request& request) {
    const std::string encryptedDataFile = text(request, ToolkitKey::encryptedDataFile());
    const std::string dataFile = text(request, ToolkitKey::dataFile());
    const auto run = [&](const std::string& key) {
        return object.toolkit().call<&IQMToolkit::QMDecryptFile>(dataFile, encryptedDataFile, key);
    };
    return symmetric(object, request, run);
}

Response envelopData(Object& object, const Request& request) {
    const std::string data = text(request, ToolkitKey::data());
    const auto seal = [&] { return object.toolkit().call<&IQMToolkit::EnvelopData>(data); };
    return envelope(object, request, seal);
}

Response envelopFile(Object& object, const Request& request) {
    const std::string dataFile = text(request, ToolkitKey::dataFile());
    const std::string envelopedDataFile = text(request, ToolkitKey::envelopedDataFile());
    const auto seal = [&] {
        return object.toolkit().call<&IQMToolkit::EnvelopFile>(dataFile, envelopedDataFile);
    };
    return envelope(object, request, seal);
}

Response decryptEnvelopedData(Object& object, const Request& request) {
    const std::string envelopedData = text(request, ToolkitKey::envelopedData());
    const auto decrypt = [&] {
        return object.toolkit().call<&IQMToolkit::DecryptEnvelopedData>(envelopedData);
    };
    return openEnvelope(object, request, ToolkitKey::data(), decrypt);
}

Response decryptEnvelopedFile(Object& object, const Request& request) {
    const std::string envelopedDataFile = text(request, ToolkitKey::envelopedDataFile());
    const std::string dataFile = text(request, ToolkitKey::dataFile());
    const auto decrypt = [&] {
        return object.toolkit().call<&IQMToolkit::DecryptEnvelopedFile>(envelopedDataFile,
                                                                        dataFile);
    };
    return openEnvelope(object, request, ToolkitKey::dataFile(), decrypt);
}

}  // namespace jxobject::toolkit

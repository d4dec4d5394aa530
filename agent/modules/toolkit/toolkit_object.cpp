#include "agent/modules/toolkit/toolkit_object.h"

#include "agent/modules/certificate_properties.h"
#include "agent/modules/toolkit_conv.h"
#include "agent/modules/toolkit_key.h"
#include "common/json.h"
#include "platform/code_page.h"

namespace jxobject {
namespace {

using components::IQMToolkit;
using Util::Json::GetBool;
using Util::Json::GetInt;
using Util::Json::GetString;

constexpr int kSigningPair = 1;
constexpr int kSerialNumber = 2;

constexpr auto kPropertyKeys = certificatePropertyKeys(ToolkitKey::serialNumberHex());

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

}  // namespace

ClearMemoryGuard::~ClearMemoryGuard() {
    if (!armed_) {
        return;
    }
    try {
        toolkit_->call<&IQMToolkit::ClearMemory>();
        toolkit_->call<&IQMToolkit::ClearMemory2>(0);
    } catch (...) {
        // A failure that ended the operation is the one to report.
    }
}

// The steps before an operation.

void QMToolkitObject::prepare(const Json::Value& options, unsigned steps, ClearMemoryGuard* guard) {
    if ((steps & kSettings) != 0) {
        check(setConfig(options));
    }
    if ((steps & kKeyedSettings) != 0) {
        _setEachConfig(options);
    }
    if ((steps & kCipher) != 0) {
        setCipher(options);
    }
    if ((steps & kSelection) != 0) {
        check(selectCertificate(options));
        if (guard) {
            guard->arm();
        }
    }
    // Any failed identity check stops, also where a negative result once let the signing go on.
    if ((steps & kIdentity) != 0) {
        checkVID(options);
    }
}

int QMToolkitObject::setConfig(const Json::Value& options) {
    if (options.isNull()) {
        return 0;
    }
    return wrapper_.call<&IQMToolkit::SetConfig>(
        GetString(options, ToolkitKey::siteName()), GetString(options, ToolkitKey::ldapInfo()),
        GetString(options, ToolkitKey::ctlInfo()), GetString(options, ToolkitKey::initPolicies()),
        GetBool(options, ToolkitKey::includeCertPath()),
        GetBool(options, ToolkitKey::includeSigningTime()),
        GetBool(options, ToolkitKey::includeCRL()), GetBool(options, ToolkitKey::includeContent()),
        GetBool(options, ToolkitKey::crlCheckOption()),
        GetBool(options, ToolkitKey::arlCheckOption()));
}

void QMToolkitObject::_setEachConfig(const Json::Value& options) {
    const Json::Value* nested = Util::Json::Find(options, ToolkitKey::infovine());
    for (const EachConfig& row : kEachConfigs) {
        if (hasMember(options, row.key)) {
            wrapper_.call<&IQMToolkit::SetEachConfig>(row.setting, row.convert(options, row.key));
        }
        // The nested group overrides, and is sent as it stands.
        if (nested && hasMember(*nested, row.key)) {
            wrapper_.call<&IQMToolkit::SetEachConfig>(row.setting, GetString(*nested, row.key));
        }
    }
}

void QMToolkitObject::setCipher(const Json::Value& options) {
    int algorithm = 0;
    int mode = 0;
    ToolkitConv::parseCipherName(GetString(options, ToolkitKey::encrpytionAlgorithm()), algorithm,
                                 mode);
    check(wrapper_.call<&IQMToolkit::SetEncryptionAlgoAndMode>(algorithm, mode));
}

int QMToolkitObject::selectCertificate(const Json::Value& options) {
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
        return wrapper_.call<&IQMToolkit::SelectCertificate>(mediaType, components::kSelectSilently,
                                                             subjectDN + "|" + password);
    }
    if (!password.empty()) {
        return wrapper_.call<&IQMToolkit::SelectCertificate>(
            mediaType, components::kSelectByPassword, password);
    }
    return wrapper_.call<&IQMToolkit::SelectCertificate>(mediaType, components::kSelectBySubject,
                                                         subjectDN);
}

void QMToolkitObject::checkVID(const Json::Value& options) {
    const std::string ssn = GetString(options, ToolkitKey::ssn());
    if (!ssn.empty() &&
        !ToolkitConv::isTrueText(product(wrapper_.call<&IQMToolkit::VerifyVID>(ssn)))) {
        throw refusal(kIdentityMismatch);
    }
}

// Statuses and products.

Json::Value QMToolkitObject::makeError(int code) {
    const auto status = static_cast<int16_t>(code);
    std::string message;
    if (status == kIdentityMismatch) {
        message = "신원확인 정보가 일치하지 않습니다."_ko;
    } else if (status != 0) {
        message = wrapper_.call<&IQMToolkit::GetErrorMessage>();
    }
    return handler::makeErrorValue(message, status);
}

CommandRefusal QMToolkitObject::refusal(int code) {
    return CommandRefusal(makeError(code));
}

void QMToolkitObject::check(int status) {
    if (status != 0) {
        throw refusal(status);
    }
}

std::string QMToolkitObject::product(int status) {
    check(status);
    return wrapper_.call<&IQMToolkit::getOutData>();
}

// Certificate properties.

std::string QMToolkitObject::certificatePropertyText(const std::string& certificate, int identifier,
                                                     bool asNumber) {
    if (wrapper_.call<&IQMToolkit::GetCertificatePropertyFromID>(certificate, identifier) != 0) {
        return "";
    }
    return asNumber ? std::to_string(wrapper_.call<&IQMToolkit::getOutDataNum>())
                    : wrapper_.call<&IQMToolkit::getOutData>();
}

Json::Value QMToolkitObject::certificateProperties(const std::string& certificate) {
    Json::Value properties(Json::objectValue);
    int identifier = 0;
    for (const char* key : kPropertyKeys) {
        properties[key] = certificatePropertyText(certificate, ++identifier, false);
    }
    properties[ToolkitKey::serialNumberDec()] =
        certificatePropertyText(certificate, kSerialNumber, true);
    properties[ToolkitKey::cert()] = certificate;
    return properties;
}

Json::Value QMToolkitObject::addSelectedCertInfo(Json::Value properties) {
    if (wrapper_.call<&IQMToolkit::GetSelectedCertInfo>(components::kSelectedMedium) == 0) {
        properties[ToolkitKey::storageType()] = wrapper_.call<&IQMToolkit::getOutDataNum>();
    }
    if (wrapper_.call<&IQMToolkit::GetSelectedCertInfo>(components::kSelectedPath) == 0) {
        properties[ToolkitKey::certPath()] = wrapper_.call<&IQMToolkit::getOutData>();
    }
    if (wrapper_.call<&IQMToolkit::GetSelectedCertInfo>(
            components::kSelectedKeyManagementCertificate) == 0) {
        properties[ToolkitKey::kmCert()] = wrapper_.call<&IQMToolkit::getOutData>();
    }
    return properties;
}

Json::Value QMToolkitObject::_getCertificateProperties() {
    if (wrapper_.call<&IQMToolkit::GetCertificate>(kSigningPair, 0) != 0) {
        return Json::objectValue;
    }
    return addSelectedCertInfo(certificateProperties(wrapper_.call<&IQMToolkit::getOutData>()));
}

handler::Response QMToolkitObject::signOnce(const Json::Value& options,
                                            const std::function<Json::Value()>& sign) {
    ClearMemoryGuard guard(wrapper_);
    prepare(options, kSigning, &guard);
    Json::Value data = sign();
    data[ToolkitKey::certInfo()] = _getCertificateProperties();
    return successAnswer(std::move(data));
}

}  // namespace jxobject

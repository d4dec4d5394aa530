#include <cstdlib>

#include "components/relay/relay.h"
#include "controls/frame/control.h"
#include "controls/frame/library.h"
#include "controls/relay/passferry.h"
#include "platform/c_handle.h"
#include "platform/settings.h"
#include "platform/shared_library.h"

namespace controls {
namespace {

constexpr MethodInfo kMethods[] = {
    method<&IPassferry::SetServerURL>(1, "SetServerURL"),
    method<&IPassferry::SetGroup>(2, "SetGroup"),
    method<&IPassferry::CertRelaySend>(3, "CertRelaySend"),
    method<&IPassferry::CertRelayRecv>(4, "CertRelayRecv"),
    method<&IPassferry::SetSendConfig>(5, "SetSendConfig"),
    method<&IPassferry::SetSiteName>(6, "SetSiteName"),
};

constexpr TypeInfo kType = {"PassferryLib", "{C25C9EDD-D9D5-4082-BD9F-0A3DE455951C}",
                            "Passferry 1.0 형식 라이브러리", "IPassferry 인터페이스", kMethods};

constexpr const char* kSettings = "Relay";

std::string defaultDirectories(const platform::Settings& settings) {
    std::string list;
    for (const std::string authority :
         {"KISA", "KICA", "SignKorea", "Yessign", "CrossCert", "Quillmark", "NCASign"}) {
        const auto example = "ldap." + platform::toLower(authority) + ".example";
        list += authority + ':' + settings.text(kSettings, authority, example) + ":389|";
    }
    return list;
}

class CPassferry final : public Control<IPassferry> {
public:
    explicit CPassferry(const platform::Settings& settings = platform::Settings::forUser())
        : Control(kType),
          library_(settings.path(kSettings, "Library", platform::ownLibrary("QMToolkitLib_DLL"))),
          send_(library_.find<decltype(QMI_Relay_Send)>("QMI_Relay_Send")),
          receive_(library_.find<decltype(QMI_Relay_Recv)>("QMI_Relay_Recv")),
          directories_(defaultDirectories(settings).c_str()) {
        if (!send_ || !receive_) {
            throw platform::ComError(platform::kLibraryNotLoaded);
        }
    }

    HResult SetServerURL(const char* URL, int32_t* lRv) override {
        return store(lRv, [&] { serverUrl_ = URL; });
    }

    HResult SetGroup(const char* GroupName, int32_t* lRv) override {
        return store(lRv, [&] { group_ = GroupName; });
    }

    HResult SetSiteName(const char* SiteName, int32_t* lRv) override {
        return store(lRv, [&] { siteName_ = SiteName; });
    }

    HResult SetSendConfig(const char* bstrUserInfo, const char* bstrSiteName,
                          const char* bstrLDAPInfo, const char* bstrCTLInfo,
                          const char* bstrPolicySet, const char* bstrBannerURL,
                          const char* bstrPhoneDownURL, const char* bstrPhoneVErsion,
                          const char* bstrPhoneParam, int32_t* lRv) override {
        return store(lRv, [&] {
            userInfo_ = bstrUserInfo;
            siteName_ = bstrSiteName;
            directories_ = bstrLDAPInfo;
            trustList_ = bstrCTLInfo;
            policySet_ = bstrPolicySet;
            bannerUrl_ = bstrBannerURL;
            phoneDownloadUrl_ = bstrPhoneDownURL;
            phoneVersion_ = bstrPhoneVErsion;
            phoneParameter_ = bstrPhoneParam;
        });
    }

    HResult CertRelaySend(int32_t* lRv) override {
        return transfer(lRv, send_, userInfo_, siteName_, directories_, trustList_, policySet_,
                        bannerUrl_, phoneDownloadUrl_, phoneVersion_, phoneParameter_, serverUrl_,
                        group_);
    }

    HResult CertRelayRecv(int32_t* lRv) override {
        return transfer(lRv, receive_, siteName_, serverUrl_, group_);
    }

private:
    static HResult store(int32_t* lRv, const auto& assign) {
        *lRv = 0;
        return platform::guardedCall(assign);
    }

    static HResult transfer(int32_t* lRv, auto* function, const auto&... settings) {
        return platform::guardedCall([&] {
            char* output = nullptr;
            *lRv = function(settings..., &output);
            const platform::CHandle<char, std::free> unused(output);
        });
    }

    platform::SharedLibrary library_;
    decltype(QMI_Relay_Send)* send_;
    decltype(QMI_Relay_Recv)* receive_;

    NullableText serverUrl_;
    NullableText group_;
    NullableText userInfo_;
    NullableText siteName_ = "TEST";
    NullableText directories_;
    NullableText trustList_;
    NullableText policySet_ = "";
    NullableText bannerUrl_ = "BASE";
    NullableText phoneDownloadUrl_;
    NullableText phoneVersion_;
    NullableText phoneParameter_;
};

}  // namespace

Registration describeControl() {
    return {
        .library = "Passferry",
        .programId = "Passferry.Passferry",
        .description = "Passferry Class",
        .classId = platform::class_id::kRelayControl,
        .threadingModel = "Apartment",
        .toolboxBitmap = "103",
        .type = kType,
        .appId = "{BF84E284-EFF3-4C24-AD55-106DF9F03C5C}",
        .classValues = {{"Elevation", "Enabled", "1"}, {"", "LocalizedString", "@%MODULE%,-101"}},
        .appIdValues = {{"", "DllSurrogate", ""}}};
}

HResult createFactory(const char* interfaceId, void** object) {
    return platform::createObject<platform::ClassFactory<CPassferry>>(interfaceId, object);
}

}  // namespace controls

#pragma once

#include "controls/frame/dispatch.h"

namespace controls {

/// The relay control: it holds a relay's settings and hands them to the relay library, without
/// which it cannot be created. A setter's `*lRv` is 0; a transfer's is the library's result. Null
/// texts stay null. One object serves one thread at a time.
class IPassferry : public IDispatch {
public:
    static constexpr const char* kId = "{A513E985-7DB6-43E1-91F3-B33D3C942C3D}";

    virtual HResult SetServerURL(const char* URL, int32_t* lRv) = 0;
    virtual HResult SetGroup(const char* GroupName, int32_t* lRv) = 0;
    virtual HResult CertRelaySend(int32_t* lRv) = 0;
    virtual HResult CertRelayRecv(int32_t* lRv) = 0;
    virtual HResult SetSendConfig(const char* bstrUserInfo, const char* bstrSiteName,
                                  const char* bstrLDAPInfo, const char* bstrCTLInfo,
                                  const char* bstrPolicySet, const char* bstrBannerURL,
                                  const char* bstrPhoneDownURL, const char* bstrPhoneVErsion,
                                  const char* bstrPhoneParam, int32_t* lRv) = 0;
    virtual HResult SetSiteName(const char* SiteName, int32_t* lRv) = 0;

protected:
    ~IPassferry() = default;
};

}  // namespace controls

#pragma once

#include <tuple>

#include "agent/modules/component_wrapper.h"
#include "controls/issuance/ax_qm_client.h"

namespace jxobject {
namespace issuance_calls {

using controls::IAxQMClient;

/// The methods of the issuance control that the agent uses, and how each is logged. Passwords,
/// the authorization code and the token's PIN reach the log only as their masks; the CA option of
/// MakeSignV2 is left out.
inline constexpr auto kTable = std::tuple{
    LoggedCall<&IAxQMClient::InitCertIssue>{"InitCertIssue"},
    LoggedCall<&IAxQMClient::CertIssue>{"CertIssue"},
    LoggedCall<&IAxQMClient::CertUpdate>{"CertUpdate"},
    LoggedCall<&IAxQMClient::CertHold>{"CertHold"},
    LoggedCall<&IAxQMClient::CertRevoke>{"CertRevoke"},
    LoggedCall<&IAxQMClient::CertCopy>{"CertCopy"},
    LoggedCall<&IAxQMClient::CertExport>{"CertExport"},
    LoggedCall<&IAxQMClient::CertImport>{"CertImport"},
    LoggedCall<&IAxQMClient::CertChgPwd>{"CertChgPwd"},
    LoggedCall<&IAxQMClient::CertDelete>{"CertDelete"},
    LoggedCall<&IAxQMClient::CertInfoView>{"CertInfoView"},
    LoggedCall<&IAxQMClient::CheckVID>{"CheckVID"},
    LoggedCall<&IAxQMClient::CheckPWD>{"CheckPWD"},
    LoggedCall<&IAxQMClient::SaveCertToWindows>{"SaveCertToWindows"},
    LoggedCall<&IAxQMClient::CertPrint>{"CertPrint"},
    LoggedCall<&IAxQMClient::CertRelaySend>{"CertRelaySend"},
    LoggedCall<&IAxQMClient::CertRelayRecv>{"CertRelayRecv"},
    LoggedCall<&IAxQMClient::SetTimeToUserPC>{"SetTimeToUserPC"},
    LoggedCall<&IAxQMClient::SetLoadCertFlag>{"SetLoadCertFlag"},
    LoggedCall<&IAxQMClient::MakeSign>{"MakeSign"},
    LoggedCall<&IAxQMClient::MakeSignV2>{.name = "MakeSignV2", .untraced = places(0)},
    LoggedCall<&IAxQMClient::VerifySign>{"VerifySign"},
    LoggedCall<&IAxQMClient::SetRenewalConfig>{.name = "SetRenewalConfig", .masked = places(4)},
    LoggedCall<&IAxQMClient::SetIssueConfig>{.name = "SetIssueConfig", .masked = places(4, 5)},
    LoggedCall<&IAxQMClient::SetTokenInfo>{.name = "SetTokenInfo", .masked = places(0)},
    LoggedCall<&IAxQMClient::SetRemovableDiskInfo>{"SetRemovableDiskInfo"},
    LoggedCall<&IAxQMClient::SetRelayConfig>{"SetRelayConfig"},
    LoggedCall<&IAxQMClient::SetRelayConfig2>{"SetRelayConfig2"},
    LoggedCall<&IAxQMClient::GetCertDN>{"GetCertDN"},
    LoggedCall<&IAxQMClient::GetReturnData>{"GetReturnData"},
    LoggedCall<&IAxQMClient::GetErrMsg>{"GetErrMsg"},
    LoggedCall<&IAxQMClient::GetCertMedia>{"GetCertMedia"},
    LoggedCall<&IAxQMClient::GetCertPath>{"GetCertPath"},
    LoggedCall<&IAxQMClient::GetTokenPIN>{.name = "GetTokenPIN", .product = Product::Secret},
    LoggedCall<&IAxQMClient::GetTokenDriver>{"GetTokenDriver"},
    LoggedCall<&IAxQMClient::GetSelectedCertInfo>{"GetSelectedCertInfo"},
};

}  // namespace issuance_calls

/// The issuance control, its calls made and logged as its table says.
class AxQMClientXObjectWrapper
    : public ComponentWrapper<controls::IAxQMClient, issuance_calls::kTable> {
public:
    AxQMClientXObjectWrapper()
        : ComponentWrapper("AxQMClientXObjectWrapper", platform::class_id::kIssuanceControl) {}
};

}  // namespace jxobject

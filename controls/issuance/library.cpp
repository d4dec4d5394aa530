#include "controls/frame/library.h"

#include "controls/issuance/issuance_control.h"

namespace controls {
namespace {

constexpr MethodInfo kMethods[] = {
    method<&IAxQMClient::InitCertIssue>(1, "InitCertIssue"),
    method<&IAxQMClient::CertIssue>(2, "CertIssue"),
    method<&IAxQMClient::CertReIssue>(3, "CertReIssue"),
    method<&IAxQMClient::CertUpdate>(4, "CertUpdate"),
    method<&IAxQMClient::CertIssueCTW>(5, "CertIssueCTW"),
    method<&IAxQMClient::CTWCertUpdate>(6, "CTWCertUpdate"),
    method<&IAxQMClient::CertHold>(7, "CertHold"),
    method<&IAxQMClient::CertRevoke>(8, "CertRevoke"),
    method<&IAxQMClient::CertCopy>(9, "CertCopy"),
    method<&IAxQMClient::CertExport>(10, "CertExport"),
    method<&IAxQMClient::CertImport>(11, "CertImport"),
    method<&IAxQMClient::CertChgPwd>(12, "CertChgPwd"),
    method<&IAxQMClient::CertDelete>(13, "CertDelete"),
    method<&IAxQMClient::CertInfoView>(14, "CertInfoView"),
    method<&IAxQMClient::CheckVID>(15, "CheckVID"),
    method<&IAxQMClient::CheckPWD>(16, "CheckPWD"),
    method<&IAxQMClient::SaveCertToWindows>(17, "SaveCertToWindows"),
    method<&IAxQMClient::CertPrint>(18, "CertPrint"),
    method<&IAxQMClient::SetTimeToUserPC>(19, "SetTimeToUserPC"),
    method<&IAxQMClient::SelectedCertDN>(20, "SelectedCertDN"),
    method<&IAxQMClient::SetLoadCertFlag>(21, "SetLoadCertFlag"),
    method<&IAxQMClient::nKeyPairKeystead>(22, "nKeyPairKeystead"),
    method<&IAxQMClient::GetCertDN>(23, "GetCertDN"),
    method<&IAxQMClient::GetCertDate>(24, "GetCertDate"),
    method<&IAxQMClient::GetReturnData>(25, "GetReturnData"),
    method<&IAxQMClient::GetErrMsg>(26, "GetErrMsg"),
    method<&IAxQMClient::MakeSign>(27, "MakeSign"),
    method<&IAxQMClient::VerifySign>(28, "VerifySign"),
    method<&IAxQMClient::SetRenewalConfig>(29, "SetRenewalConfig"),
    method<&IAxQMClient::SetTokenInfo>(30, "SetTokenInfo"),
    method<&IAxQMClient::GetCertMedia>(31, "GetCertMedia"),
    method<&IAxQMClient::GetCertPath>(32, "GetCertPath"),
    method<&IAxQMClient::GetTokenPIN>(33, "GetTokenPIN"),
    method<&IAxQMClient::GetTokenDriver>(34, "GetTokenDriver"),
    method<&IAxQMClient::SetIssueConfig>(35, "SetIssueConfig"),
    method<&IAxQMClient::SetHoldConfig>(36, "SetHoldConfig"),
    method<&IAxQMClient::SetRevokeConfig>(37, "SetRevokeConfig"),
    method<&IAxQMClient::SetRemovableDiskInfo>(38, "SetRemovableDiskInfo"),
    method<&IAxQMClient::SetRelayConfig>(39, "SetRelayConfig"),
    method<&IAxQMClient::CertRelaySend>(40, "CertRelaySend"),
    method<&IAxQMClient::CertRelayRecv>(41, "CertRelayRecv"),
    method<&IAxQMClient::GetSelectedCertInfo>(42, "GetSelectedCertInfo"),
    method<&IAxQMClient::MakeSignV2>(43, "MakeSignV2"),
    method<&IAxQMClient::SetRelayConfig2>(44, "SetRelayConfig2"),
};

[[gnu::constructor]] void announceLoad() {
    kIssuanceTrace.trace("Process Attached.");
}

}  // namespace

const TypeInfo kIssuanceType = {"AxQMClientXLib", "{41F8548A-AAE6-4D30-8A5F-1256A7D136C4}",
                                "AxQMClientX 1.0 형식 라이브러리", "IAxQMClient 인터페이스",
                                kMethods};

Registration describeControl() {
    return {.library = "AxQMClientX",
            .programId = "AxQMClientX.AxQMClient",
            .description = "AxQMClient Class",
            .classId = platform::class_id::kIssuanceControl,
            .threadingModel = "Free",
            .toolboxBitmap = "102",
            .type = kIssuanceType,
            .appId = "{3932A5A9-4392-486B-AC07-66E134CB7E87}"};
}

HResult createFactory(const char* interfaceId, void** object) {
    return platform::createObject<platform::ClassFactory<CAxQMClient>>(interfaceId, object);
}

}  // namespace controls

#pragma once

#include "agent/modules/issuance/issuance_wrapper.h"
#include "agent/modules/object_base.h"

namespace jxobject {

/// Carries out the commands of the module "AxQMClientX". Each one first hands the control its
/// set-up from the options. Every response has code 0 and tells the outcome inside its "data".
class AxQMClientXObject final : public CommandObject<AxQMClientXObjectWrapper> {
    using Options = const Json::Value&;
    using Response = handler::Response;
    using Text = const std::string&;
    using Wrapper = AxQMClientXObjectWrapper;

public:
    Response certIssue(Options options);
    Response certUpdate(int32_t serverPort, Options options, Text serverIp, Text checkPgPage);
    Response certHold(Options options) { return withdraw(options, &Wrapper::CertHold); }
    Response certRevoke(Options options) { return withdraw(options, &Wrapper::CertRevoke); }

    Response certCopy(Options options) { return execCertCommand(options, &Wrapper::CertCopy); }
    Response checkPWD(Options options) { return execCertCommand(options, &Wrapper::CheckPWD); }
    Response certChgPwd(Options options) { return execCertCommand(options, &Wrapper::CertChgPwd); }
    Response certInfoView(Options options) {
        return execCertCommand(options, &Wrapper::CertInfoView);
    }
    Response certImport(Options options) { return execCertCommand(options, &Wrapper::CertImport); }
    Response certExport(Options options) { return execCertCommand(options, &Wrapper::CertExport); }
    Response checkVID(Options options) { return execCertCommand(options, &Wrapper::CheckVID); }
    Response certDelete(Options options) { return execCertCommand(options, &Wrapper::CertDelete); }
    Response certPrint(Options options);

    Response setTimeToUserPC(int32_t serverPort, int32_t seconds, Options options, Text serverIp,
                             Text page);
    Response saveCertToWindows(Options options);
    Response certRelayRecv(Options options) { return relay(options, &Wrapper::CertRelayRecv); }
    Response certRelaySend(Options options) { return relay(options, &Wrapper::CertRelaySend); }

    Response makeSign(Text plainText, Options options);
    Response makeSignV2(int32_t caOption, Text plainText, Options options);
    Response verifySign(Text plainText, Text signedData, Options options);

private:
    using ControlCall = int32_t (Wrapper::*)();

    Response withdraw(Options options, ControlCall call);
    Response execCertCommand(Options options, ControlCall call);
    Response relay(Options options, ControlCall transfer);

    // These five return the control's result. One above 0 ends the command.
    int32_t initCertIssue(Options options);
    int32_t initWithOneTimeMask(Options options);
    int32_t setIssueConfig(Options options);
    int32_t setRenewalConfig(Options options);
    int32_t setMediumInfo(Options options);

    Json::Value getCertInfo();
    Json::Value makeErrorData(int16_t code);
    Response makeCertResponse(int32_t result);
    Response errorAnswer(int32_t result);
    Response plainAnswer(int32_t result);
};

}  // namespace jxobject

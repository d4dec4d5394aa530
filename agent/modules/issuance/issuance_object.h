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
    Response certHold(Options options) {
        return withdraw(options, &control<&controls::IAxQMClient::CertHold>);
    }
    Response certRevoke(Options options) {
        return withdraw(options, &control<&controls::IAxQMClient::CertRevoke>);
    }

    Response certCopy(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CertCopy>);
    }
    Response checkPWD(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CheckPWD>);
    }
    Response certChgPwd(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CertChgPwd>);
    }
    // Closing it is the only way out of the view dialog.
    Response certInfoView(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CertInfoView>, true);
    }
    Response certImport(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CertImport>);
    }
    Response certExport(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CertExport>);
    }
    Response checkVID(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CheckVID>);
    }
    Response certDelete(Options options) {
        return execCertCommand(options, &control<&controls::IAxQMClient::CertDelete>);
    }
    Response certPrint(Options options);

    Response setTimeToUserPC(int32_t serverPort, int32_t seconds, Options options, Text serverIp,
                             Text page);
    Response saveCertToWindows(Options options);
    Response certRelayRecv(Options options) {
        return relay(options, &control<&controls::IAxQMClient::CertRelayRecv>);
    }
    Response certRelaySend(Options options) {
        return relay(options, &control<&controls::IAxQMClient::CertRelaySend>);
    }

    Response makeSign(Text plainText, Options options);
    Response makeSignV2(int32_t caOption, Text plainText, Options options);
    Response verifySign(Text plainText, Text signedData, Options options);

private:
    using ControlCall = int32_t (*)(const Wrapper& wrapper);

    template <auto Method>
    static int32_t control(const Wrapper& wrapper) {
        return wrapper.call<Method>();
    }

    Response withdraw(Options options, ControlCall call);
    /// `cancelIsSuccess`: the control's cancel answers 0.
    Response execCertCommand(Options options, ControlCall call, bool cancelIsSuccess = false);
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

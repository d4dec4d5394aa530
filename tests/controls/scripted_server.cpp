// A certificate server that answers every call with fixed texts, and with the status and result
// that InitCertIssue() was given as its mask and flag.

#include "components/certserver/com_qm_admin.h"
#include "platform/component_server.h"

namespace {

using namespace certserver;

// The status and result set by InitCertIssue() stay in force until its next call, so one scripting
// can serve many calls. Apart from that method, arguments are ignored: the issued PIN, for
// instance, does not depend on what SetTokenInfo() was given.
class ScriptedServer final : public platform::Component<IComQMAdmin> {
public:
    // The two scripted values are only stored here and take effect from the next call on. This
    // call succeeds even when it scripts a failure; otherwise a test could not tell a failed
    // set-up from a failing method.
    HResult InitCertIssue(const char*, const char*, int32_t, const char*, int32_t, const char*,
                          int32_t certMask, const char*, int32_t updateFlag,
                          int32_t* result) override {
        status_ = certMask;
        result_ = updateFlag;
        // The one assignment sets the caller's result to 0 and returns 0 as the status.
        return *result = 0;
    }

    // There is no result to fill in, so only the scripted status can show a failure here.
    HResult SetLoadCertFlag(int32_t) override { return status_; }

    // This is the one method with two texts. The info is set before the shared answer and, like
    // the other text, also when the scripted status is a failure.
    HResult MakeSignV2(int32_t, const char*, Text* certInfo, Text* text, int32_t* result) override {
        *certInfo = "info";
        return answer(text, result);
    }

    // The methods with an IssuedCertificate go through the second answer(), which fills the six
    // certificate texts as well as the error text.
    HResult CertIssue(IssuedCertificate* issued, int32_t* result) override {
        return answer(issued, result);
    }
    HResult CertUpdate(const char*, int32_t, const char*, IssuedCertificate* issued,
                       int32_t* result) override {
        return answer(issued, result);
    }
    HResult CertIssueCTW(const char*, const char*, const char*, int32_t, int32_t,
                         IssuedCertificate* issued, int32_t* result) override {
        return answer(issued, result);
    }
    HResult CTWCertUpdate(const char*, IssuedCertificate* issued, int32_t* result) override {
        return answer(issued, result);
    }
    HResult CertHold(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertRevoke(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertCopy(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertExport(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertImport(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertChgPwd(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertDelete(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertInfoView(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CheckVID(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CheckPWD(Text* text, int32_t* result) override { return answer(text, result); }
    HResult SaveCertToWindows(Text* text, int32_t* result) override { return answer(text, result); }
    HResult CertPrint(Text* text, int32_t* result) override { return answer(text, result); }
    HResult SetTimeToUserPC(const char*, int32_t, const char*, int32_t, Text* text,
                            int32_t* result) override {
        return answer(text, result);
    }
    HResult SelectedCertDN(Text* text, int32_t* result) override { return answer(text, result); }
    HResult nKeyPairKeystead(Text* text, int32_t* result) override { return answer(text, result); }
    HResult MakeSign(const char*, Text* text, int32_t* result) override {
        return answer(text, result);
    }
    HResult VerifySign(const char*, const char*, Text* text, int32_t* result) override {
        return answer(text, result);
    }
    HResult SetRenewalConfig(const char*, const char*, const char*, const char*, const char*,
                             Text* text, int32_t* result) override {
        return answer(text, result);
    }
    // The PIN and driver are dropped, and the text set here is the same "text" as elsewhere. A
    // client that wants to compare the PIN with an issued one has to remember it itself.
    HResult SetTokenInfo(const char*, const char*, Text* text, int32_t* result) override {
        return answer(text, result);
    }
    HResult SetIssueConfig(const char*, const char*, const char*, const char*, const char*,
                           const char*, Text* text, int32_t* result) override {
        return answer(text, result);
    }
    HResult SetHoldConfig(const char*, const char*, const char*, const char*, const char*,
                          Text* text, int32_t* result) override {
        return answer(text, result);
    }
    HResult SetRevokeConfig(const char*, const char*, const char*, const char*, const char*,
                            const char*, Text* text, int32_t* result) override {
        return answer(text, result);
    }
    HResult SetRemovableDiskInfo(const char*, Text* text, int32_t* result) override {
        return answer(text, result);
    }

private:
    // The outputs are filled in before the status is returned, even if that status is a failure. A
    // test can thus see whether the client wrongly takes over texts from a failed call. With a
    // scripted status of 0 and result of -1, the caller gets "text", -1 and a successful status.
    HResult answer(Text* text, int32_t* result) const {
        *text = "text";
        *result = result_;
        return status_;
    }

    // The assignment replaces the whole record, so the error text has to be set after it, which
    // the other answer() does. Six different texts let a test notice when two fields are swapped.
    HResult answer(IssuedCertificate* issued, int32_t* result) const {
        *issued = {"dn", "date", "medium", "path", "pin", "driver"};
        return answer(&issued->errorText, result);
    }

    // Both start at 0, so a server that was never scripted answers with success.
    HResult status_ = 0;
    int32_t result_ = 0;
};

}  // namespace

// C linkage and default visibility let the loader find this function by its plain name, even in a
// build that hides symbols. The requested class id is passed on for both leading arguments, so the
// library is not tied to an id of its own.
extern "C" [[gnu::visibility("default")]] HResult DllGetClassObject(const char* classId,
                                                                    const char* interfaceId,
                                                                    void** object) {
    return platform::getClassObject<ScriptedServer>(classId, classId, interfaceId, object);
}

// The texts that the certificate manager takes from its host and from the authority's servers.
#include "keystead/manager/cert_issue_management.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace keystead;
    const std::string text(platform::asText({data, size}));

    ParseCertPolicy(text);
    parseServerTime(DeletegarbageValue(text));
    ErrorReport().SetErrorInfo("CertIssue", kMgmtIssueFailed, parsedCauseOf(0, text));
    ByteString message;
    SelectCertConfig().SetIssueConfig({text, text, text, text}, text, text, message);
    return 0;
}

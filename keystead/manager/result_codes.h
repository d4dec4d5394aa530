// The results of the certificate manager's operations. Pages and the client log show these numbers.
#pragma once

namespace keystead {

enum MgmtResultCode : int {
    kMgmtOk = 0,
    kMgmtCancelled = -1,
    // A failure of which the user has been told already.
    kMgmtReported = -2,
    kMgmtNotSupported = -3,
    // The choice gave no certificate, or the card's PIN was wrong three times.
    kMgmtNoCertificate = 1,
    // A success: the chosen certificate ends within 30 days.
    kMgmtEndsSoon = 3,

    kMgmtInitFailed = 9000,
    kMgmtIssueFailed = 9001,
    kMgmtRenewalFailed = 9002,
    kMgmtHoldFailed = 9003,
    kMgmtRevokeFailed = 9004,
    kMgmtIdentityFailed = 9005,
    kMgmtPasswordCheckFailed = 9006,
    kMgmtPasswordChangeFailed = 9007,
    kMgmtDeleteFailed = 9008,
    kMgmtStoreCopyFailed = 9009,
    kMgmtExportFailed = 9010,
    kMgmtImportFailed = 9011,
    kMgmtCopyFailed = 9012,
    kMgmtChoiceFailed = 9015,
    kMgmtPfxNotBuilt = 9016,
    kMgmtFeeNotPaid = 9017,
    kMgmtFeeCheckFailed = 9018,
    kMgmtPathNotBuilt = 9019,
    kMgmtCaPubsNotWritten = 9022,
    kMgmtSignFailed = 9029,
    kMgmtVerifyFailed = 9030,
    kMgmtBadConfiguration = 9031,
    kMgmtWrongKmPassword = 9540,
    kMgmtTokenSignFailed = 9546,
    kMgmtNoSuchCertificate = 9547,
};

}  // namespace keystead

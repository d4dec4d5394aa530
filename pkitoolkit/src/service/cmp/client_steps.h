// What the steps of the certificate management client share: its log, how a failure inside a
// step leaves it, and the checks that steps of more than one kind make.
#pragma once

#include <QString>
#include <string>

#include "pkitoolkit/src/log/logger.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/service/cmp/cmp_message.h"
#include "pkitoolkit/src/service/cmp/codes.h"
#include "pkitoolkit/src/service/cmp/step_failure.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"

namespace pkitoolkit::cmp {

using QMPKI::CMPException;
using QMPKI::PKIException;

inline constinit const Logger kLog{"CMP"};

constexpr int kSha256FromBits = 2048;

// A toolkit failure inside leaves as `CMPException` with `code` and `text` (step_failure.h).
template <class Body>
decltype(auto) own(int code, const std::string& text, Body&& body, bool passCmp = false,
                   Site site = Site::current()) {
    return asCmpStep(kLog, code, text, std::forward<Body>(body), passCmp, site);
}

// A toolkit failure leaves as `CMPException` with its own code and text.
template <class Body>
decltype(auto) sameCode(Body&& body, Site site = Site::current()) {
    try {
        return body();
    } catch (const CMPException&) {
        throw;
    } catch (const PKIException& failure) {
        kLog.fail<CMPException>({failure.getErrorCode(), site}, "%s", failure.what());
    }
}

[[noreturn]] inline void missing(const std::string& text, Site site = Site::current()) {
    kLog.fail<CMPException>({kNullArgument, site}, "%s", text.c_str());
}

// The reference number and authorisation code of an issuance.
inline void requireIssueCodes(const QString& referenceNumber, const QString& authCode,
                              Site site = Site::current()) {
    if (referenceNumber.isEmpty()) {
        missing("인증서 발급시 참조번호가 필요합니다."_ko, site);
    }
    if (authCode.isEmpty()) {
        missing("인증서 발급시 인가코드가 필요합니다."_ko, site);
    }
}

inline QString statusText(const QMPKI::PKIStatusInfo& status) {
    return Util::makePKIStatusInfoString(status);
}

[[noreturn]] inline void failWithStatus(int code, const QMPKI::PKIStatusInfo& status,
                                        Site site = Site::current()) {
    kLog.fail<CMPException>({code, site}, "%s", toNarrow(statusText(status)).c_str());
}

inline bool certifiesSign(CMP_GEN_CERT_FLAG flag) {
    return flag == CMP_GEN_SIGN || flag == CMP_GEN_BOTH;
}

inline bool certifiesKm(CMP_GEN_CERT_FLAG flag) {
    return flag == CMP_GEN_KM || flag == CMP_GEN_BOTH;
}

}  // namespace pkitoolkit::cmp

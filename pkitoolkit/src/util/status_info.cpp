/*
 * Fills, reads and encodes one PKIStatusInfo record that the object holds by value. The setters
 * change the record in place, `encode` turns its present state into DER, and `encodeFile` stores
 * that DER in a file. Status texts are brought to UTF-8 on the way in, so reading them back needs
 * no conversion. The fixed English descriptions depend on a status value alone, not on the record.
 */
#include "pkitoolkit/src/util/status_info.h"

#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"QMPKIStatusInfo"};

// By status value.
constexpr const char* kStatusTexts[] = {
    "accepted",
    "grantedWithMods.  -- you got something like what you asked for; the requester is responsible "
    "for ascertaining the differences",
    "rejection.   -- you don't get it, more information elsewhere in the message",
    "waiting. -- the request body part has not yet been processed; expect to hear more later "
    "\n\t\t\t  (note: proper handling of this status response MAY use the polling req/rep "
    "PKIMessages specified"
    "\n\t\t\t  in Section 5.3.22; alternatively, polling in the underlying "
    "\n\t\t\t  transport layer MAY have some utility in this regard) "
    "\n\t\t\t  you don't get it, more information elsewhere in the message",
    "revocationWarning -- this message contains a warning that a revocation is imminent",
    "revocationNotification  -- notification that a revocation has occurred",
    "keyUpdateWarning  -- update already done for the oldCertId specified in CertReqMsg",
};

}  // namespace

QMPKIStatusInfo::QMPKIStatusInfo() : LogUtil(kLog) {}

// A null `info` leaves the record as the default constructor made it.
QMPKIStatusInfo::QMPKIStatusInfo(const QMPKI::PKIStatusInfo* info) : QMPKIStatusInfo() {
    if (info != nullptr) {
        info_ = *info;
    }
}

void QMPKIStatusInfo::setStatus(int status) {
    info_.set_status(status);
}

int QMPKIStatusInfo::getStatus() const {
    return info_.get_status();
}

void QMPKIStatusInfo::setStatusString(const char* text, bool isUtf8) {
    OssString utf8;
    if (isUtf8) {
        utf8 = OssString(ByteArray(text).view());
    } else {
        Util::toUtf8String(text, &utf8);
    }
    info_.ensure_statusString().push_back(utf8);
}

void QMPKIStatusInfo::clearStatusString() {
    // An empty list cannot be encoded, so the field is left out.
    info_.omit_statusString();
}

// Joins without a separator: "ab" and "cd" give "abcd". The buffer is a member because the
// returned pointer must outlive the call.
const char* QMPKIStatusInfo::getStatusString() {
    joinedStrings_.clear();
    if (const auto* strings = info_.get_statusString()) {
        for (const OssString& text : *strings) {
            joinedStrings_.append(ByteArray(text.bytes()));
        }
    }
    return joinedStrings_.charData();
}

// Only 0 to 6 have an entry; 7 gives null, and so does -1, which arrives as a huge unsigned value.
const char* QMPKIStatusInfo::getStatusString(unsigned int status) {
    return status < std::size(kStatusTexts) ? kStatusTexts[status] : nullptr;
}

// Replaces the whole field: after bit 2 and then bit 5, only bit 5 is set.
void QMPKIStatusInfo::setFailureInfo(int bit) {
    OssBitString bits;
    Util::setPKIFailureInfo(&bits, bit);
    info_.set_failInfo(bits);
}

int QMPKIStatusInfo::getFailureInfo() const {
    return Util::getPKIFailureInfo(info_.get_failInfo());
}

void QMPKIStatusInfo::encode(ByteArray* out) const {
    if (out != nullptr) {
        *out = encodeDer<QMPKI::PKIStatusInfo_PDU>(kLog, info_);
    }
}

void QMPKIStatusInfo::encodeFile(const char* path, bool overwrite) const {
    // Encoding comes first, so a record that cannot be encoded fails before the disk is touched.
    ByteArray der;
    encode(&der);
    FileUtil::makepath(path, true);
    FileUtil::save(path, der, overwrite);
}

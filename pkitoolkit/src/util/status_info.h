// The PKIStatusInfo of RFC 4210, as CMP and time-stamp answers carry it. Each object owns its
// record; encoding fails as `encodeDer` does.
#pragma once

#include "pkitoolkit/src/asn1/modules/cmp_status.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKI_API QMPKIStatusInfo : public LogUtil {
public:
    QMPKIStatusInfo();
    explicit QMPKIStatusInfo(const QMPKI::PKIStatusInfo* info);

    void setStatus(int status);
    int getStatus() const;

    // Adds one string, given in UTF-8 or else in CP949.
    void setStatusString(const char* text, bool isUtf8);
    void clearStatusString();
    // All strings joined, in UTF-8, valid until the next call. Null when there are none.
    const char* getStatusString();
    // The description of a status value; null for one that RFC 4210 does not name.
    static const char* getStatusString(unsigned int status);

    void setFailureInfo(int bit);
    // The lowest failure bit that is set, or -1.
    int getFailureInfo() const;

    QMPKI::PKIStatusInfo* getPKIStatusInfo() { return &info_; }

    void encode(ByteArray* out) const;
    void encodeFile(const char* path, bool overwrite) const;

private:
    ByteArray joinedStrings_;
    QMPKI::PKIStatusInfo info_;
};

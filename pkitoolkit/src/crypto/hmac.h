// HMAC (RFC 2104) over the toolkit's digests, and the password-based MAC of CMP. Empty data, keys
// and passwords are `InvalidParameterException` 1008; unknown digests `NoSuchAlgorithmException`.
#pragma once

#include "pkitoolkit/src/asn1/modules/fwd.h"
#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class QString;

class PKI_API HMac : public LogUtil {
public:
    HMac();

    // `hashName` as `MessageDigest::getInstance` takes it.
    static void generateHMac(ByteArray& out, const ByteArray& data, const ByteArray& key,
                             const char* hashName);
    static void generateHMac(ByteArray& out, const ByteArray& data, const ByteArray& key,
                             const QString& hashName);
    static void generateHMacSHA1(ByteArray& out, const ByteArray& data, const ByteArray& key);
};

class PKI_API PasswordBasedMac {
public:
    // In the authority's form, which is not that of RFC 4210: the salt comes before the password,
    // the key is cut to 8 bytes, and the MAC is always HMAC-SHA1. Blanks and hyphens in the
    // password do not count.
    static void generatePasswordBasedMac(ByteArray& out, const QMPKI::__shared37& parameter,
                                         const ByteArray& data, QString password);
};

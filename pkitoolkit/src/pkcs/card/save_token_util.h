// Whole pairs on a storage token. Each operation uses a token object of its own, so every item
// access connects and verifies the PIN again.
//
// A token with the format marker keeps the caller's encrypted signing key, with its random value
// inside. On any other token the signing key is stored without that value, under PBES1, and the
// value is an item of its own. Failures are those of `SaveToken` and `PBES`.
#pragma once

#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class QString;

namespace QMPKI {

class X509Certificate;

class PKI_API SaveTokenUtil {
public:
    // Whether the token opens with the PIN and has a signing certificate file, also an empty one.
    // Stores the reader that answered. Throws nothing.
    static bool checkConnect(ByteArray pin, ByteArray* readerName);
    // A missing key-management certificate leaves `kmCert` as it was.
    static void readCerts(ByteArray pin, ByteArray* readerName, ByteArray* signCert,
                          ByteArray* kmCert);
    // `signPriKey` carries the random value. A password that does not open the signing key is
    // `InvalidPrivateKeyInfoException` 3029; a key-management key that cannot be read or opened
    // leaves its outputs as they were.
    static void readKeys(ByteArray readerName, ByteArray pin, ByteArray password,
                         ByteArray* signEncKey, ByteArray* signPriKey, ByteArray* kmEncKey,
                         ByteArray* kmPriKey, ByteArray* signRandom);
    // The key-management pair is optional. Every item is made and measured before the first is
    // written. Items written before a failure of the card stay on it.
    static void writeCertAndKey(ByteArray readerName, ByteArray pin, QString password,
                                X509Certificate* signCert, ByteArray* signEncKey,
                                X509Certificate* kmCert, ByteArray* kmEncKey);
    // Blanks the certificates, the keys and the signing random value. Tries them all; a missing
    // key-management application or file does not count as a failure.
    static void removeAll(ByteArray readerName, ByteArray pin);
};

}  // namespace QMPKI

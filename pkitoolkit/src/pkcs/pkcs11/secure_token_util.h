// A PKCS #11 token in a few steps: list the drivers, connect, log in, store or remove a holder's
// pairs, log out and disconnect, on the `CryptokiUtil` that the caller passes in.
//
// A token certificate path is "DRIVER:" and the driver library, "|", then "SIGN:" or "KM:" and the
// Base64 of the certificate's identifier. Failures are `PKIException`s; connecting, logging in and
// out and disconnecting put their own first line and a blank line before the underlying text.
#pragma once

#include <QList>
#include <QString>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/util/byte_array.h"
#include "pkitoolkit/src/x509/certificate.h"

class PKI_API SecureTokenUtil {
public:
    using CertType = ::CertType;

    // The number of usable drivers, whose entries `util` owns.
    static int getPKCS11List(CryptokiUtil* util);
    static QList<CryptokiUtil::TokenCnfInfo*> getTokenCnfInfoList(CryptokiUtil* util);

    // A read-write session on the first writable token of the driver.
    static void connectSecureToken(CryptokiUtil* util, const QString& driverPath);
    static void loginSecureToken(CryptokiUtil* util, const QString& pin);
    static void logoutSecureToken(CryptokiUtil* util);
    static void disconnectSecureToken(CryptokiUtil* util);

    // The keys are key files under `password`. The key-management pair is optional; when it fails,
    // the signing pair stays stored.
    static void saveCertAndKeyInSecureToken(CryptokiUtil* util, QMPKI::X509Certificate* signCert,
                                            ByteArray* signKey, QMPKI::X509Certificate* kmCert,
                                            ByteArray* kmKey, const ByteArray& password);
    // Each path that is not empty, the signing one first.
    static void removeCertFromSecureToken(CryptokiUtil* util, const QString& signPath,
                                          const QString& kmPath, const QString& = QString());

    // A path without an identifier part is `InvalidParameterException` 1009.
    static int getDriverPathFromSecureTokenCertPath(const QString& path, ByteArray* driverOut);
    static QString getDriverPathFromSecureTokenCertPath(const QString& path);
    static int getEachCertPathFromSecureTokenCertPath(const QString& path, CertType type,
                                                      ByteArray* idOut);
    static ByteArray getEachCertPathFromSecureTokenCertPath(const QString& path, CertType type);
};

// Helpers for callers that keep certificates the NPKI way: the folders and drives, a subject's
// files, and a few questions to the CA list. Folder texts end with "\" and are read by
// `platform::nativePath`. Unless a comment says otherwise, a failure is a plain `PKIException`.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QStringList>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/util/byte_array.h"

class RSAPrivateKey;

namespace QMPKI {
class X509Certificate;
}

// The one code that this system reports.
enum WINDOWS_VERSION : int { kWorkstation64Bit = 21 };

class PKI_API WindowsUtil {
public:
    static WINDOWS_VERSION getOSVersion() { return kWorkstation64Bit; }
    static int isWOW64() { return 0; }

    // The suite's data folder, and the user's home.
    static QString getProgramFilesPath();
    static QString getUserLocalLowPath();
    static QString getNPKIDirPath();
    // The folders below which an "NPKI" folder may lie; one may be named twice.
    static QStringList getDefaultPathList();
    // The subject's folder. Its DN stays one folder name, whatever it holds.
    static QString getKisaStandardNPKIPathHDD(const QMPKI::X509Certificate* certificate);
    static QString getKisaStandardNPKIPathRemovableDisk(const QString& drive,
                                                        const QMPKI::X509Certificate* certificate);
    // Roots such as "E:\" of all drives but the system's, and the names to show for them.
    static QStringList getRemovableDiskList();
    static QMap<QString, QString> getRemovableDiskListAndName();

    // Writes all files or none, and skips half a pair. A failed write throws as `FileUtil::save`.
    static void saveCertAndKeyInDisk(const QString& folder, QMPKI::X509Certificate* signCert,
                                     const ByteArray* signKey, QMPKI::X509Certificate* kmCert,
                                     const ByteArray* kmKey, const ByteArray* caPubs);
    // Removes the visible files of the folder, or of the existing file's folder. 1006 if one stays.
    static void removeCertFromDisk(const QString& path);

    // Returns 0, or 1008 for a missing argument.
    static int changeKeyPassword(const ByteArray& keyFile, ByteArray* out,
                                 const QString& oldPassword, const QString& newPassword);
    // The caller deletes the key. Null after any failure.
    [[nodiscard]] static RSAPrivateKey* decryptPrivateKeyFile(const QString& path,
                                                              const QString& password);
    // The random value of the identity check.
    static ByteArray getRandom(const ByteArray& keyFile, const QString& password);
    static ByteArray getRandom(const ByteArray& privateKeyInfo);

    // From the certificate up to its root, by names alone; empty when `CAList` has no such path.
    static QList<ByteArray> makeCertPath(const QMPKI::X509Certificate* certificate);
    // The SHA-1 digest of the root above that CA, or above the certificate's issuer; or empty.
    static ByteArray makeRootCAHashvalue(const char* dn);
    static ByteArray makeRootCAHashvalue(const QMPKI::X509Certificate* certificate);
    // Looks the certificate's last policy up in `names`; without names, any policy is found under
    // its identifier. Returns 0.
    static int checkCertPolicy(const ByteArray& der, const QMap<QString, QString>* names,
                               bool* found, QString* name);
    // Copies the two national roots from `CAList` into the NPKI folder "KISA".
    static void installKisaCerts();
    // Opens the file in the desktop's program for it.
    static void runWindowsCertViewer(const char* path);

    static QString multiByteToQString(const char* text);
    // Removes blanks, tabs, "-" and "_".
    static void simplicate(QString* text);
    // Reads the digits of "yyyy-MM-dd HH:mm:ss" as local time.
    static QDateTime timeStringToQDateTime(const char* text);
};

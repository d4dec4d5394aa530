/*
 * Takes a PKCS #11 token through its working life and splits token certificate paths into a driver
 * and an identifier. The driver, session and login state sits in the caller's `CryptokiUtil`, so
 * the order of calls matters: connect, log in, store or remove pairs, then log out or disconnect.
 * Each of those steps tests that state before it acts. Connecting, login, logout and disconnecting
 * run inside `headed`, while storing and removing start with `requireConnected`. Removal relies on
 * the path functions at the end, which turn a path into the identifier bytes that `util` deletes
 * by.
 */
#include "pkitoolkit/src/pkcs/pkcs11/secure_token_util.h"

#include <QStringList>
#include <string>

#include "pkitoolkit/src/pkcs/pkcs11/codes.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"

using QMPKI::PKIException;

namespace {

constinit const pkitoolkit::Logger kLog{"SecureTokenUtil"};

constexpr int kPublicMemoryNeeded = 4000;
constexpr int kPrivateMemoryNeeded = 2000;

// Driver paths and PINs are converted to the system's local 8-bit encoding before they reach
// `util`. A character which that encoding lacks does not survive the conversion.
std::string local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Runs `body`, and passes a failure on with `heading`, a blank line and its own text.
template <class Body>
void headed(const std::string& heading, Body&& body) {
    // Only `PKIException` gets the heading; other exceptions pass through unchanged. The error
    // code is kept, so callers can still branch on it. The heading becomes part of a format string
    // and so must not contain a percent sign.
    try {
        body();
    } catch (const PKIException& failure) {
        kLog.fail<PKIException>(failure.getErrorCode(), heading + "\n\n%s",
                                std::string(failure.what()));
    }
}

// Demands a login as well as an open session. The null test has to stay first, since the other two
// call through the pointer.
void requireConnected(const CryptokiUtil* util) {
    if (util == nullptr || util->IsSessionOpen() == 0 || util->isLoggedIn() == 0) {
        kLog.fail<PKIException>(pkitoolkit::kNullArgument, "연결된 보안토큰 정보가 없습니다."_ko);
    }
}

// Empty parts are dropped, so "DRIVER:a||SIGN:b" gives two parts and "|" alone gives none. Callers
// must check the size before they index.
QStringList partsOf(const QString& path) {
    return path.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

}  // namespace

int SecureTokenUtil::getPKCS11List(CryptokiUtil* util) {
    if (util == nullptr) {
        kLog.fail<QMPKI::InvalidParameterException>(pkitoolkit::kInvalidArgument,
                                                    "CryptokiUtil instance 가 Null 입니다."_ko);
    }
    // Reading refills the list that the next call prunes, so the order is fixed. Its own result is
    // ignored because it also counts incomplete entries. The old entries are destroyed here, which
    // ends the life of pointers from an earlier `getTokenCnfInfoList`.
    util->readTokenCnfListFromCnfFile();
    return util->getUsableTokenList();
}

QList<CryptokiUtil::TokenCnfInfo*> SecureTokenUtil::getTokenCnfInfoList(CryptokiUtil* util) {
    const int count = getPKCS11List(util);
    QList<CryptokiUtil::TokenCnfInfo*> entries;
    // The count is the size of the list after pruning, so each index is in range and no null is
    // appended.
    for (int i = 0; i < count; ++i) {
        entries.append(util->getTokenCnfInfo(i));
    }
    return entries;
}

void SecureTokenUtil::connectSecureToken(CryptokiUtil* util, const QString& driverPath) {
    headed("보안토큰 세션 연결에 실패하였습니다."_ko, [&] {
        if (util == nullptr || driverPath.isEmpty()) {
            kLog.fail<PKIException>(pkitoolkit::kNullArgument, "보안토큰 연결정보가 없습니다."_ko);
        }
        // A `util` that is initialized is refused even when no session is open.
        if (util->IsInitialized() != 0 || util->IsSessionOpen() != 0) {
            kLog.fail<PKIException>(pkitoolkit::kTokenSessionNotOpened,
                                    "보안토큰 세션이 이미 연결되어 있습니다."_ko);
        }
        const std::string path = local8Bit(driverPath);
        // The library must be loaded before it can be initialized, and initialized before a
        // session can be opened.
        util->loadTokenDriver(path.c_str(), static_cast<unsigned int>(path.size()), false);
        util->initialize();
        util->openSession(0, false);
    });
}

void SecureTokenUtil::loginSecureToken(CryptokiUtil* util, const QString& pin) {
    headed("보안토큰 로그인에 실패하였습니다."_ko, [&] {
        if (util == nullptr || pin.isEmpty()) {
            kLog.fail<PKIException>(pkitoolkit::kNullArgument, "보안토큰 연결정보가 없습니다."_ko);
        }
        // The login test comes before the session test, so a second login is reported as such.
        if (util->isLoggedIn() != 0) {
            kLog.fail<PKIException>(pkitoolkit::kTokenLoginFailed,
                                    "보안토큰에 이미 로그인되어 있습니다."_ko);
        }
        if (util->IsInitialized() == 0 || util->IsSessionOpen() == 0) {
            kLog.fail<PKIException>(pkitoolkit::kTokenLoginFailed,
                                    "보안토큰 세션이 연결되어있지 않습니다."_ko);
        }
        const std::string text = local8Bit(pin);
        util->login(text.c_str(), true);
    });
}

void SecureTokenUtil::logoutSecureToken(CryptokiUtil* util) {
    // Being logged out already is no failure, which lets `disconnectSecureToken` call this without
    // a test of its own.
    if (util == nullptr || util->isLoggedIn() == 0) {
        return;
    }
    headed("보안토큰 로그아웃에 실패하였습니다."_ko, [&] { util->logout(); });
}

void SecureTokenUtil::disconnectSecureToken(CryptokiUtil* util) {
    if (util == nullptr) {
        return;
    }
    headed("보안토큰 세션을 닫는데 실패하였습니다."_ko, [&] {
        // Logout needs the driver, so it comes before the driver is freed. If it fails, the
        // message carries both headings, this one first and the logout's after it.
        logoutSecureToken(util);
        util->freeTokenDriver();
    });
}

void SecureTokenUtil::saveCertAndKeyInSecureToken(CryptokiUtil* util,
                                                  QMPKI::X509Certificate* signCert,
                                                  ByteArray* signKey,
                                                  QMPKI::X509Certificate* kmCert, ByteArray* kmKey,
                                                  const ByteArray& password) {
    // All arguments are checked before the first write, so a missing key or password stores
    // nothing. A key-management key without its certificate is ignored.
    requireConnected(util);
    if (signCert == nullptr || signKey == nullptr || password.isEmpty()) {
        kLog.fail<PKIException>(pkitoolkit::kNullArgument,
                                "저장할 서명용 인증서 정보가 없습니다."_ko);
    }
    if (kmCert != nullptr && kmKey == nullptr) {
        kLog.fail<PKIException>(pkitoolkit::kNullArgument,
                                "저장할 암호키분배용 인증서 정보가 없습니다."_ko);
    }
    // The same two figures are passed whether one pair or two will be stored.
    util->isEnoughMemory(kPublicMemoryNeeded, kPrivateMemoryNeeded);
    const std::string text(password.text());
    ByteArray der;
    signCert->getEncoded(&der);
    util->putCertNPriKey(der, *signKey, text.c_str(), nullptr);
    if (kmCert != nullptr) {
        kmCert->getEncoded(&der);
        util->putCertNPriKey(der, *kmKey, text.c_str(), nullptr);
    }
}

void SecureTokenUtil::removeCertFromSecureToken(CryptokiUtil* util, const QString& signPath,
                                                const QString& kmPath, const QString&) {
    requireConnected(util);
    // One path is enough; only two empty ones are refused.
    if (signPath.isEmpty() && kmPath.isEmpty()) {
        kLog.fail<PKIException>(pkitoolkit::kNullArgument, "삭제할 인증서 정보가 없습니다."_ko);
    }
    if (!signPath.isEmpty()) {
        util->deleteCertAndKey(getEachCertPathFromSecureTokenCertPath(signPath, kSigningCert));
    }
    // This path is parsed after the signing pair has been deleted, so a failure here does not
    // bring that pair back.
    if (!kmPath.isEmpty()) {
        util->deleteCertAndKey(getEachCertPathFromSecureTokenCertPath(kmPath, kKeyManagementCert));
    }
}

int SecureTokenUtil::getDriverPathFromSecureTokenCertPath(const QString& path,
                                                          ByteArray* driverOut) {
    const QString driver = getDriverPathFromSecureTokenCertPath(path);
    // A null output is allowed. The result is 0 whenever the function returns, as failures travel
    // as exceptions.
    if (driverOut != nullptr) {
        driverOut->assign(local8Bit(driver));
    }
    return 0;
}

QString SecureTokenUtil::getDriverPathFromSecureTokenCertPath(const QString& path) {
    const QStringList parts = partsOf(path);
    // An empty path, or one made of separators alone, gives an empty driver and no exception.
    if (parts.isEmpty()) {
        return {};
    }
    QString driver = parts.first();
    return driver.remove(QStringLiteral("DRIVER:"));
}

int SecureTokenUtil::getEachCertPathFromSecureTokenCertPath(const QString& path, CertType type,
                                                            ByteArray* idOut) {
    const ByteArray id = getEachCertPathFromSecureTokenCertPath(path, type);
    if (idOut != nullptr) {
        *idOut = id;
    }
    return 0;
}

ByteArray SecureTokenUtil::getEachCertPathFromSecureTokenCertPath(const QString& path,
                                                                  CertType type) {
    // An empty path gives an empty identifier, whereas a path with text but fewer than two parts
    // throws.
    if (path.isEmpty()) {
        return {};
    }
    const QStringList parts = partsOf(path);
    if (parts.size() < 2) {
        kLog.fail<QMPKI::InvalidParameterException>(
            pkitoolkit::kInvalidArgument, "보안토큰 인증서 경로에 인증서 정보가 없습니다."_ko);
    }
    // With `kSigningCert`, "DRIVER:/lib/a.so|SIGN:AQI=" has "SIGN:AQI=" as its second part;
    // without the prefix, "AQI=" decodes to the bytes 01 02.
    QString encoded = parts.at(1);
    encoded.remove(type == kSigningCert ? QStringLiteral("SIGN:") : QStringLiteral("KM:"));
    ByteArray id;
    ByteArray::Base64Decode(ByteArray(local8Bit(encoded).c_str()), &id);
    return id;
}

// The folders, drives and files of certificates, and the text helpers.
#include "pkitoolkit/src/util/windows_util.h"

#include <unistd.h>

#include "pkitoolkit/src/crypto/key_file.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "platform/code_page.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/key_files.h"
#include "platform/paths.h"
#include "platform/process.h"

using namespace pkitoolkit;
using platform::Path;
using QMPKI::X509Certificate;

namespace {

// Works out where certificates and keys lie on disk, writes and deletes them there, and opens key
// files with a password. Folder texts are built with backslashes and go through toPathText and
// platform::nativePath before the file system is touched. Saving gathers all files first and hands
// them over in one call, while removal works on a whole folder. The key methods rely on
// openKeyFile for decryption and pass its result on to PBES or RSAPrivateKey.
constinit const Logger kLog{"Util"};

// The length of a root such as "E:\": letter, colon and backslash.
constexpr qsizetype kDriveRootLength = 3;

// The text keeps its "%1" for the caller to fill with the drive letter. The switch has no default,
// so a compiler can warn when a new kind is not handled.
QString driveKindName(platform::DriveKind kind) {
    switch (kind) {
        case platform::DriveKind::Fixed:
            return QStringLiteral("로컬 디스크 (%1:)");
        case platform::DriveKind::Network:
            return QStringLiteral("네트워크 드라이브 (%1:)");
        case platform::DriveKind::Ram:
            return QStringLiteral("RAM 디스크 (%1:)");
        case platform::DriveKind::Removable:
        case platform::DriveKind::Optical:
            break;
    }
    return QStringLiteral("이동식 디스크 (%1:)");
}
constexpr std::chrono::hours kViewerLimit{24};

QString folderText(const Path& folder) {
    // The closing backslash is relied on by callers, which append folder names directly.
    return QString::fromStdString(folder.native()) + u'\\';
}

void requireGiven(bool given, Site site = Site::current()) {
    if (!given) {
        kLog.fail<QMPKI::PKIException>({kNullArgument, site}, "입력된 매개변수가 없습니다."_ko);
    }
}

// The base must already end with a backslash, as nothing is put between it and "NPKI".
QString subjectFolder(const QString& base, const X509Certificate& certificate) {
    return base + QStringLiteral("NPKI\\Quillmark\\User\\") +
           toQString(platform::fileNameForDn(certificate.getSubjectDN())) + u'\\';
}

void addPair(std::vector<FileUtil::File>& files, const std::string& stem,
             X509Certificate* certificate, const ByteArray* key) {
    // A certificate without its key, or a key without its certificate, is passed over without an
    // error, so that no half pair reaches the disk.
    if (certificate != nullptr && key != nullptr && !key->isEmpty()) {
        ByteArray der;
        certificate->encode(&der);
        // The stem carries the folder as well, so "sign" and "km" lead to signCert.der,
        // signPri.key, kmCert.der and kmPri.key in it.
        files.push_back({stem + "Cert.der", der});
        files.push_back({stem + "Pri.key", *key});
    }
}

// Tries every file. False when one stays.
bool removeVisibleFiles(const Path& folder) {
    // Or the key of a write that was cut short would stay behind under its hidden name.
    platform::finishInterruptedWrite(folder);
    // A folder that cannot be read or entered counts as a failure from the start. Otherwise a
    // listing without entries would pass for a finished removal.
    bool allRemoved = access(folder.c_str(), R_OK | X_OK) == 0;
    for (const Path& entry : platform::listEntries(folder)) {
        if (!entry.filename().native().starts_with('.') && !platform::isFolder(entry)) {
            // The unlink stands first in the condition. Were allRemoved tested first, one failure
            // would end the attempts on the remaining files.
            allRemoved = unlink(entry.c_str()) == 0 && allRemoved;
        }
    }
    return allRemoved;
}

}  // namespace

QString WindowsUtil::getProgramFilesPath() {
    return folderText(platform::dataFolder());
}

QString WindowsUtil::getUserLocalLowPath() {
    return folderText(platform::homeFolder());
}

QString WindowsUtil::getNPKIDirPath() {
    return getUserLocalLowPath() + QStringLiteral("NPKI\\");
}

QStringList WindowsUtil::getDefaultPathList() {
    QStringList folders{getProgramFilesPath(), getUserLocalLowPath()};
    // The data folder is already first in the list, so when it exists the list reads data, home,
    // data.
    if (platform::isFolder(platform::dataFolder())) {
        folders.append(getProgramFilesPath());
    }
    return folders;
}

QString WindowsUtil::getKisaStandardNPKIPathHDD(const X509Certificate* certificate) {
    requireGiven(certificate != nullptr);
    const bool sha1 =
        std::string_view(certificate->getSignatureAlgorithm()) == "sha1WithRSAEncryption";
    return subjectFolder(sha1 ? getProgramFilesPath() : getUserLocalLowPath(), *certificate);
}

QString WindowsUtil::getKisaStandardNPKIPathRemovableDisk(const QString& drive,
                                                          const X509Certificate* certificate) {
    requireGiven(!drive.isEmpty() && certificate != nullptr);
    // Only the length is checked, so any text of three characters passes as a drive root.
    if (drive.size() != kDriveRootLength) {
        kLog.fail<QMPKI::PKIException>(
            kNullArgument, "입력 매개변수는 E:\\ 와 같은 드라이브 경로이어야 합니다."_ko);
    }
    return subjectFolder(drive, *certificate);
}

QStringList WindowsUtil::getRemovableDiskList() {
    return getRemovableDiskListAndName().keys();
}

QMap<QString, QString> WindowsUtil::getRemovableDiskListAndName() {
    QMap<QString, QString> names;
    for (const platform::Drive& drive : platform::listDrives()) {
        // Leaves out the system drive alone. Other fixed disks and network drives are listed too,
        // each with the label of its kind.
        if (drive.letter != platform::kSystemDrive) {
            names.insert(toQString(drive.root()),
                         driveKindName(drive.kind).arg(QLatin1Char(drive.letter)));
        }
    }
    return names;
}

void WindowsUtil::saveCertAndKeyInDisk(const QString& folder, X509Certificate* signCert,
                                       const ByteArray* signKey, X509Certificate* kmCert,
                                       const ByteArray* kmKey, const ByteArray* caPubs) {
    // The list of CA certificates does not count here: a call with nothing but caPubs throws.
    if (signCert == nullptr && signKey == nullptr && kmCert == nullptr && kmKey == nullptr) {
        kLog.fail<QMPKI::PKIException>(kNullArgument, "저장할 인증서 정보가 없습니다."_ko);
    }
    // Exactly one closing backslash, because the file names are appended to this prefix as plain
    // text.
    const std::string prefix = toPathText(folder.endsWith(u'\\') ? folder : folder + u'\\');
    const Path native = platform::nativePath(prefix);
    // An empty path means that the folder text could not be mapped. createPrivateFolders yields a
    // true value on failure.
    if (native.empty() || platform::createPrivateFolders(native)) {
        kLog.fail<QMPKI::PKIException>(kFolderNotCreated, "%s 경로 생성에 실패하였습니다."_ko,
                                       prefix);
    }
    std::vector<FileUtil::File> files;
    if (caPubs != nullptr && !caPubs->isEmpty()) {
        files.push_back({prefix + "caPubs", *caPubs});
    }
    addPair(files, prefix + "sign", signCert, signKey);
    addPair(files, prefix + "km", kmCert, kmKey);
    // All files go in a single call, so that a new certificate is not left beside an old key when
    // a write fails.
    FileUtil::saveTogether(files);
}

void WindowsUtil::removeCertFromDisk(const QString& path) {
    const Path named = platform::nativePath(toPathText(path));
    const bool isFolder = platform::isFolder(named);
    // A path that names nothing is no error, so removing twice is harmless.
    if (!isFolder && !platform::isFile(named)) {
        return;
    }
    // For a file, the visible files of its whole folder go and not just the one named, as a
    // certificate and its key belong together. The path is made absolute first because a bare file
    // name has no parent path.
    if (!removeVisibleFiles(isFolder ? named : std::filesystem::absolute(named).parent_path())) {
        kLog.fail<QMPKI::PKIException>(kFileInaccessible, "인증서 파일 삭제에 실패하였습니다."_ko);
    }
    if (isFolder) {
        // The result is ignored on purpose of the rule above: rmdir refuses a folder that still
        // holds hidden files or subfolders, and it then simply stays.
        rmdir(named.c_str());
    }
}

int WindowsUtil::changeKeyPassword(const ByteArray& keyFile, ByteArray* out,
                                   const QString& oldPassword, const QString& newPassword) {
    // Tests for null and not for empty, so a QString that is empty but not null goes on to the
    // decryption.
    if (keyFile.isEmpty() || out == nullptr || oldPassword.isNull() || newPassword.isNull()) {
        return kNullArgument;
    }
    withPlainFailure(kLog, [&] {
        PBES scheme;
        scheme.setPBES2(true);
        scheme.setPassword(newPassword);
        // The old password is needed only here. If opening the key fails, encode is not reached
        // and out is not written by it.
        scheme.setPriKey(openKeyFile(keyFile, oldPassword));
        scheme.encode(out);
    });
    return 0;
}

RSAPrivateKey* WindowsUtil::decryptPrivateKeyFile(const QString& path, const QString& password) {
    try {
        // Held by the unique_ptr until decoding is done, so an exception frees the half-built key.
        // The release hands it to the caller.
        auto key = std::make_unique<RSAPrivateKey>();
        key->decode(openKeyFile(FileUtil::loadOfPair(toPathText(path).c_str()), password));
        return key.release();
    } catch (const QMPKI::PKIException& failure) {
        kLog.write(LogLevel::Error, std::string("::decryptPrivateKey : ") + failure.what());
        return nullptr;
    }
}

ByteArray WindowsUtil::getRandom(const ByteArray& keyFile, const QString& password) {
    // Covers the opening of the key file. The overload below then decodes the opened key.
    return withPlainFailure(kLog, [&] { return getRandom(openKeyFile(keyFile, password)); });
}

ByteArray WindowsUtil::getRandom(const ByteArray& privateKeyInfo) {
    RSAPrivateKey key;
    withPlainFailure(kLog, [&] { key.decode(privateKeyInfo); });
    ByteArray random;
    key.getRandom(&random);
    return random;
}

void WindowsUtil::runWindowsCertViewer(const char* path) {
    const Path file = platform::nativePath(path != nullptr ? path : "");
    // A null path or one that is no regular file does nothing, without a message.
    if (platform::isFile(file)) {
        // Absolute, so that the opener takes it neither for an option nor for an address.
        platform::runProcess({{"xdg-open", std::filesystem::absolute(file)}}, kViewerLimit);
    }
}

QString WindowsUtil::multiByteToQString(const char* text) {
    return text != nullptr ? toQString(text) : QString();
}

void WindowsUtil::simplicate(QString* text) {
    if (text != nullptr) {
        // Changes the caller's string in place.
        text->remove(u' ').remove(u'-').remove(u'\t').remove(u'_');
    }
}

QDateTime WindowsUtil::timeStringToQDateTime(const char* text) {
    const QString digits = QString::fromLatin1(text);
    // Fields are taken by position and the separators are not looked at. toInt reads base 10, so
    // "08" is 8, and a missing or unreadable field becomes 0.
    const auto number = [&](int start, int width = 2) { return digits.mid(start, width).toInt(); };
    // Text that ends after the date therefore gives midnight, while a month or day of 0 makes the
    // QDate invalid.
    return {QDate(number(0, 4), number(5), number(8)), QTime(number(11), number(14), number(17))};
}

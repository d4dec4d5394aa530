#include "pkitoolkit/src/util/file_util.h"

#include <fcntl.h>

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "pkitoolkit/src/asn1/runtime/encoded.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/key_files.h"
#include "platform/paths.h"

using namespace pkitoolkit;
using platform::ByteView;
using platform::Path;

namespace {

constinit const Logger kLog{"FileUtil"};

Path fileAt(const char* path) {
    return platform::nativePath(path != nullptr ? path : "");
}

int sizeOf(const Path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<int>(std::min<uintmax_t>(size, platform::kLargestFile));
}

void requireOutput(const void* out, Site site = Site::current()) {
    if (out == nullptr) {
        kLog.fail<QMPKI::NullPointerException>({kNullArgument, site}, "파라미터가 NULL입니다."_ko);
    }
}

Path existingFile(const char* path, Site site = Site::current()) {
    if (!FileUtil::isExist(path)) {
        kLog.fail<QMPKI::FileNotFoundException>({kFileMissing, site},
                                                "파일('%s')이 존재하지 않습니다."_ko,
                                                path != nullptr ? path : "");
    }
    return fileAt(path);
}

ByteView contentToWrite(const char* path, const unsigned char* data, int length,
                        Site site = Site::current()) {
    if (path == nullptr) {
        kLog.fail<QMPKI::NullPointerException>({kNullArgument, site}, "저장할 파일이 없습니다."_ko);
    }
    if (data == nullptr || length <= 0) {
        kLog.fail<QMPKI::NullPointerException>({kNullArgument, site},
                                               "'%s'으로 저장할 데이타가 없습니다."_ko, path);
    }
    return {data, static_cast<size_t>(length)};
}

[[noreturn]] void failToOpen(const char* path, const std::string& mode,
                             Site site = Site::current()) {
    kLog.fail<QMPKI::NullPointerException>(
        {kFileInaccessible, site},
        "파일('%s')을 %s 모드로 여는데 실패하였습니다. "
        "파일의 경로나 해당디렉토리가 존재하는지 확인해 주십시오."_ko,
        path, mode);
}

[[noreturn]] void failShortWrite(const char* path, int length, int written,
                                 Site site = Site::current()) {
    kLog.fail<QMPKI::FileWrittingSizeException>(
        {kShortWrite, site},
        "파일('%s')에 정상적으로 쓰지 못했습니다. (총길이 : %d, 쓴길이 : %d)"_ko, path, length,
        written);
}

int fileTime(const char* path, QFile::FileTime kind, ByteArray* out, Site site = Site::current()) {
    requireOutput(out, site);
    const QFileInfo file(existingFile(path, site));
    const QDateTime time = file.fileTime(kind);
    // Not every file system records when a file was made.
    *out = QMPKI::DateTime(time.isValid() ? time : file.metadataChangeTime()).toString(true);
    return static_cast<int>(out->length());
}

}  // namespace

FileUtil::FileUtil() : LogUtil(kLog) {}

int FileUtil::rename(const char* from, const char* to) {
    return QFile::rename(fileAt(from), fileAt(to)) ? 1 : 0;
}

int FileUtil::remove(const char* path) {
    return unlink(fileAt(path).c_str()) == 0 ? 1 : 0;
}

bool FileUtil::isExist(const char* path) {
    std::error_code error;
    return std::filesystem::exists(fileAt(path), error);
}

int FileUtil::size(const char* path) {
    return sizeOf(fileAt(path));
}

bool FileUtil::makepath(const char* path, bool endsInFileName) {
    const Path whole = fileAt(path);
    if (endsInFileName && !whole.empty() && !whole.has_parent_path()) {
        return true;
    }
    return !platform::createFolders(endsInFileName ? whole.parent_path() : whole);
}

int FileUtil::removeDir(const char* path) {
    const Path named = fileAt(path);
    if (!platform::isFolder(named)) {
        return 1;
    }
    // With a separator at its end, the name of a link would stand for the folder behind it.
    std::error_code error;
    std::filesystem::remove_all(named.has_filename() ? named : named.parent_path(), error);
    return error ? 0 : 1;
}

int FileUtil::save(const char* path, const unsigned char* data, int length, bool overwrite) {
    const ByteView content = contentToWrite(path, data, length);
    if (!overwrite && isExist(path)) {
        kLog.fail<QMPKI::FileExistException>(
            kFileExists, "파일('%s')이 존재하며 overwrite가 false 이므로 쓸 수 없습니다."_ko, path);
    }
    platform::StagedFile file(fileAt(path), platform::Access::OwnerOnly);
    if (file.error()) {
        failToOpen(path, "쓰기"_ko);
    }
    if (file.write(content) || file.flush()) {
        failShortWrite(path, length, sizeOf(file.temporaryPath()));
    }
    if (file.commit()) {
        failToOpen(path, "쓰기"_ko);
    }
    return length;
}

int FileUtil::save(const char* path, const ByteArray& data, bool overwrite) {
    return save(path, data.data(), static_cast<int>(data.length()), overwrite);
}

int FileUtil::save(const char* path, const QByteArray* data, bool overwrite) {
    if (data == nullptr) {
        return 0;
    }
    ByteArray bytes;
    bytes.setData(data);
    return save(path, bytes, overwrite);
}

int FileUtil::append(const char* path, const unsigned char* data, int length) {
    const ByteView content = contentToWrite(path, data, length);
    const int sizeBefore = size(path);
    const platform::Descriptor file(
        open(fileAt(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!file) {
        failToOpen(path, "이어쓰기"_ko);
    }
    if (platform::writeAll(file, content)) {
        failShortWrite(path, length, size(path) - sizeBefore);
    }
    return length;
}

int FileUtil::append(const char* path, const ByteArray& data) {
    return append(path, data.data(), static_cast<int>(data.length()));
}

int FileUtil::load(const char* path, ByteArray* out) {
    requireOutput(out);
    const Path file = existingFile(path);
    const int expected = sizeOf(file);
    if (expected == 0) {
        kLog.fail<QMPKI::FileNotFoundException>(kFileMissing, "파일('%s')의 사이즈가 0입니다."_ko,
                                                path);
    }
    auto content = platform::readSecretFile(file);
    if (!content && !platform::openRegularFile(file)) {
        failToOpen(path, "읽기"_ko);
    }
    if (!content || std::ssize(*content) < expected) {
        kLog.fail<QMPKI::FileNotFoundException>(
            kFileMissing,
            "파일('%s')의 사이즈(%d)만큼 읽어서 output에 저장하는데 실패하였습니다."_ko, path,
            expected);
    }
    out->adopt(std::move(*content));
    return static_cast<int>(out->length());
}

int FileUtil::load(const char* path, EncodedBuffer** out) {
    requireOutput(out != nullptr ? *out : nullptr);
    ByteArray content;
    const int length = load(path, &content);
    (*out)->assign(content);
    return length;
}

void FileUtil::saveTogether(const std::vector<File>& files) {
    std::vector<platform::KeyFile> targets;
    for (const auto& [path, content] : files) {
        targets.push_back(
            {fileAt(path.c_str()),
             contentToWrite(path.c_str(), content.data(), static_cast<int>(content.length()))});
        if (targets.back().path.empty()) {
            failToOpen(path.c_str(), "쓰기"_ko);
        }
    }
    const std::error_code error = platform::writeKeyFiles(targets);
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large) {
        failShortWrite(files.back().path.c_str(), static_cast<int>(files.back().content.length()),
                       0);
    }
    if (error) {
        failToOpen(files.back().path.c_str(), "쓰기"_ko);
    }
}

ByteArray FileUtil::loadOfPair(const char* path) {
    std::error_code ignored;
    platform::finishInterruptedWrite(
        std::filesystem::absolute(fileAt(path), ignored).parent_path());
    ByteArray content;
    load(path, &content);
    return content;
}

int FileUtil::getCreationTime(const char* path, ByteArray* out) {
    return fileTime(path, QFile::FileBirthTime, out);
}

int FileUtil::getLastModificationTime(const char* path, ByteArray* out) {
    return fileTime(path, QFile::FileModificationTime, out);
}

int FileUtil::getLastAccessTime(const char* path, ByteArray* out) {
    return fileTime(path, QFile::FileAccessTime, out);
}

int FileUtil::getFileName(const ByteArray* path, ByteArray* out) {
    requireOutput(path);
    requireOutput(out);
    out->assign(*path);
    return static_cast<int>(out->length());
}

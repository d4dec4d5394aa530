// Whole-file input and output. Paths are CP949 texts, as `platform::nativePath` reads them.
#pragma once

#include <string>
#include <vector>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKI_API FileUtil : public LogUtil {
public:
    struct File {
        std::string path;
        ByteArray content;
    };

    FileUtil();

    // These never throw. An int result is 1 for success and 0 for failure.

    // Fails when the target exists.
    static int rename(const char* from, const char* to);
    static int remove(const char* path);
    static bool isExist(const char* path);
    // 0 for a missing file.
    static int size(const char* path);
    // Creates the folder and its parents. With `endsInFileName` the last name is left out.
    static bool makepath(const char* path, bool endsInFileName);
    // Follows no symbolic link. A missing folder counts as removed.
    static int removeDir(const char* path);

    // Both return the length and create no folder. They throw `NullPointerException` 1008 without
    // a path or data, 1006 for a file that cannot be made, and `FileWrittingSizeException` 1013.

    // Any file may be a key: it is readable by its owner only, and a failure leaves the old one.
    // An existing file without `overwrite` is `FileExistException` 1004.
    static int save(const char* path, const unsigned char* data, int length, bool overwrite);
    static int save(const char* path, const ByteArray& data, bool overwrite);
    // Null `data` writes nothing and gives 0.
    static int save(const char* path, const QByteArray* data, bool overwrite);
    static int append(const char* path, const unsigned char* data, int length);
    static int append(const char* path, const ByteArray& data);

    // Returns the length. A file that is missing, empty or cut short is `FileNotFoundException`
    // 1001, one that cannot be opened `NullPointerException` 1006.
    static int load(const char* path, ByteArray* out);
    static int load(const char* path, EncodedBuffer** out);

    // For certificates and their keys: replaces all of the files or none, and creates missing
    // folders. It fails as `save` does, naming the last file.
    static void saveTogether(const std::vector<File>& files);
    // As `load`, after completing a `saveTogether` in that folder that a crash cut short.
    static ByteArray loadOfPair(const char* path);

    // "yyyy-MM-dd HH:mm:ss" in local time. They return its length; a missing file is 1001.
    static int getCreationTime(const char* path, ByteArray* out);
    static int getLastModificationTime(const char* path, ByteArray* out);
    static int getLastAccessTime(const char* path, ByteArray* out);

    // Gives the whole path, not only its last name.
    static int getFileName(const ByteArray* path, ByteArray* out);
};

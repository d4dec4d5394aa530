// Putting a certificate where another one lies: the question before an import, and the tidying
// after a write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keystead/kit/byte_string.h"
#include "platform/folders.h"

namespace keystead {

// Asks before the file's pairs replace any that the hard disk holds for the same subject, once per
// folder. True for a file that does not open, so that the import itself reports it.
bool confirmImport(const std::string& pfxPath, const ByteString& password);

// The files of a subject's folder that new pairs supersede, noted before those are written. When
// the folder's signing key does not open with the password, none is.
class SupersededFiles {
public:
    SupersededFiles(const std::string& folder, const ByteString& password);

    // Call it once the new files, which have these names, are stored.
    void removeAllBut(const std::vector<std::string>& names) const;

private:
    std::vector<platform::Path> files_;
};

// A folder below `base` that does not exist yet, named for the UTC time, so that no later copy
// lands in it. None when a hundred such folders exist already for this second.
std::optional<std::string> newCopyFolder(const std::string& base);

// Copies the folder's certificate and key files of the pairs of those types (a set of type names
// such as "sign") into a new folder below `backupFolder`, named for the UTC time, when the folder's
// signing key does not open with the password: whoever obtained the new pairs need not own the old
// key. Call it before the new pairs are written. False when the copy cannot be written, and then
// the old pairs must stay.
bool keepPairsThatDoNotOpen(const std::string& folder, const ByteString& password, ByteView types,
                            const std::string& backupFolder);

}  // namespace keystead

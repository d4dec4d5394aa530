// Putting a certificate where another one lies: the question before an import, and the tidying
// after a write.
#pragma once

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

}  // namespace keystead

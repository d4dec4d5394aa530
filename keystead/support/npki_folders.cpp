/*
 * Works out where certificates lie for each kind of medium and renders those places as text.
 * Folder texts are built with backslashes from a base folder or drive root, the authority's folder
 * name and a name made from the subject's DN; pageFolderText() turns such a text into the form
 * with "/". The drive list supplies the roots for removable disks.
 */
#include "keystead/support/npki_folders.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/drives.h"
#include "platform/format.h"
#include "platform/paths.h"

namespace keystead {
namespace {

constexpr int kWorkstation64 = 21;

// Removable takes each removable drive, whatever its letter. Writable takes removable and fixed
// drives, and Readable adds optical ones.
bool selects(DriveList kind, const platform::Drive& drive) {
    if (kind == DriveList::Removable) {
        return drive.kind == platform::DriveKind::Removable;
    }
    using enum platform::DriveKind;
    return drive.letter != platform::kSystemDrive &&
           (drive.kind == Removable || drive.kind == Fixed ||
            (kind == DriveList::Readable && drive.kind == Optical));
}

}  // namespace

std::string GetBaseFolder(BaseFolder kind) {
    return platform::pathText(kind == BaseFolder::Data ? platform::dataFolder()
                                                       : platform::homeFolder());
}

std::vector<std::string> hardDiskBases() {
    std::vector<std::string> bases;
    for (const BaseFolder kind :
         {BaseFolder::Home, BaseFolder::HomeForSha1Pairs, BaseFolder::Data}) {
        // Home and HomeForSha1Pairs give the same text, so the second is dropped here; the same
        // goes for a data folder that equals the home folder.
        if (const std::string base = GetBaseFolder(kind); std::ranges::count(bases, base) == 0) {
            bases.push_back(base);
        }
    }
    return bases;
}

int GetWindowsVersionCode() {
    return kWorkstation64;
}

bool IsWindows64Code(int code) {
    constexpr int kFirst64 = 9;
    // Accepts the odd codes from 9 to 21: 9 and 21 pass, 20 and 23 do not.
    return code >= kFirst64 && code <= kWorkstation64 && code % 2 == 1;
}

std::string caFolderName(std::string_view caName) {
    for (const char* folder :
         {"KICA", "crosscert", "ncasign", "signkorea", "yessign", "Quillmark"}) {
        // Any case matches, but the result has the table's spelling, so one authority does not end
        // up with folders that differ only in case.
        if (platform::equalsIgnoringCase(caName, folder)) {
            return folder;
        }
    }
    return "etc";
}

std::string MakeNPKIPath(std::string_view caName, std::string_view subjectDn, int medium,
                         std::string_view driveRoot) {
    return MakeNPKIPathForDigest(caName, subjectDn, medium, false, driveRoot);
}

std::string MakeNPKIPathForDigest(std::string_view caName, std::string_view subjectDn, int medium,
                                  bool sha1, std::string_view driveRoot) {
    std::string root = "\\";
    if (medium == kMediaHardDisk) {
        root = GetBaseFolder(sha1 ? BaseFolder::HomeForSha1Pairs : BaseFolder::Home) + "\\";
    } else if (medium == kMediaRemovable && !driveRoot.empty()) {
        // Nothing is added here, so the drive root has to end with "\" itself: "E:\" and an
        // unknown authority give "E:\NPKI\etc\User\", then the subject's folder.
        root = driveRoot;
    }
    return platform::printfFormat("%sNPKI\\%s\\User\\%s\\", root, caFolderName(caName),
                                  platform::fileNameForDn(subjectDn));
}

std::string pageFolderText(std::string_view folder) {
    // Pages name a removable disk by its letter, so its folders keep it.
    const bool onDrive =
        folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
    const platform::Path path = onDrive ? platform::Path() : platform::nativePath(folder);
    // An empty path, whether from a drive text or from nativePath(), means that the caller's text
    // is used as it stands.
    std::string text = path.empty() ? std::string(folder) : platform::pathText(path);
    std::ranges::replace(text, '\\', '/');
    // The path's own text may lack the closing separator, so it is put back if the caller gave
    // one: "E:\NPKI\etc\" gives "E:/NPKI/etc/".
    if ((folder.ends_with('\\') || folder.ends_with('/')) && !text.ends_with('/')) {
        text += '/';
    }
    return text;
}

int ListDrives(CStrArray& roots, DriveList kind) {
    roots.RemoveAll();
    for (const platform::Drive& drive : platform::listDrives()) {
        if (selects(kind, drive)) {
            roots.Add(drive.root());
        }
    }
    return roots.size();
}

}  // namespace keystead

// Where certificates and keys lie: the base folders, the drives, and the folder of each subject.
// All are path texts, which platform::nativePath() turns into files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keystead/support/str_array.h"

namespace keystead {

enum MediaType : int {
    kMediaRemovable = 0,
    kMediaToken = 1,
    kMediaSmartCard = 2,
    kMediaHardDisk = 3,
};

// The last two are both the user's home, where other Linux programs expect "NPKI".
enum class BaseFolder { Data = 0, Home = 1, HomeForSha1Pairs = 2 };

// Without a closing separator.
std::string GetBaseFolder(BaseFolder kind);
// The different bases, in the order in which certificates are listed.
std::vector<std::string> hardDiskBases();

// Callers that ask are told 21, the code of a 64-bit workstation.
int GetWindowsVersionCode();
bool IsWindows64Code(int code);

// The folder of an authority's "o=" value; "etc" for one that is not known.
std::string caFolderName(std::string_view caName);

// The folder of both of a subject's pairs, ending with "\". The DN stays one folder name, whatever
// it holds. For a token, a card or a missing drive root the result is for reports and names no
// file.
std::string MakeNPKIPath(std::string_view caName, std::string_view subjectDn, int medium,
                         std::string_view driveRoot = {});
std::string MakeNPKIPathForDigest(std::string_view caName, std::string_view subjectDn, int medium,
                                  bool sha1, std::string_view driveRoot = {});

// A folder as answers give it to pages, with "/" alone between names: on the hard disk the file
// system's own path, on a removable disk "E:/NPKI/...", and a folder that is only reported as it
// is.
std::string pageFolderText(std::string_view folder);

// The last two leave out the system drive.
enum class DriveList { Removable = 0, Readable = 1, Writable = 2 };

// Replaces the list by roots such as "E:\" and returns their number.
int ListDrives(CStrArray& roots, DriveList kind);

}  // namespace keystead

#pragma once

namespace keystead {

class CStorageWrapper;

// Lets the user import a PKCS #12 file onto the hard disk from within the certificate selection,
// with two tries at its password. True when it was imported; a failure has been shown.
bool browseForPfx(CStorageWrapper& storage);

}  // namespace keystead

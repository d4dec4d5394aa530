// The token drivers that "npki_pkcs11.cnf" in the system folder names. Texts are CP949.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform {
struct ListedTokenDriver;
}

namespace keystead {

class CPKCS11DriverInfo {
public:
    enum Field {
        kInfo,            // The text shown to the user.
        kName,            // The module to load.
        kPrograms,        // Its further files, separated by commas.
        kSignatureToken,  // The file with their signed digests.
    };

    // False unless the driver's section has all four values.
    bool Load(const platform::ListedTokenDriver& listed);
    const std::string& GetValue(Field field) const { return values_.at(field); }

private:
    std::array<std::string, 4> values_;
};

class CPKCS11DriverList {
public:
    // 0, or -1 when the file is missing or a driver's section is incomplete; the drivers before
    // that section stay listed. Unless silent, it tells the user, and offers the drivers' web page.
    int Load(bool silent);

    int GetCount() const { return static_cast<int>(drivers_.size()); }
    // Null beyond the end.
    const CPKCS11DriverInfo* GetAt(int index) const;
    auto begin() const { return drivers_.begin(); }
    auto end() const { return drivers_.end(); }

private:
    std::vector<CPKCS11DriverInfo> drivers_;
};

// The national root authority's page of token drivers; empty while no host is set for it.
std::string driverPageUrl();

}  // namespace keystead

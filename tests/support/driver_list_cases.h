// Driver list files, and what the toolkit and the certificate manager take from each. One table,
// so that both are held to one meaning of the file. An entry is written "Info=Name;".
#pragma once

#include <string>
#include <vector>

#include "platform/code_page.h"

namespace test {

// One file with the expectations for both readers, kept apart because they differ in result and
// sometimes in entries. In the table the toolkit's number equals its count of entries, while the
// manager's is 0, or -1 when a listed driver could not be taken, even if others were.
struct DriverListCase {
    const char* name;
    std::string file;
    int toolkitNames;  // What readTokenCnfListFromCnfFile() returns.
    std::string toolkitEntries;
    int managerResult;  // What CPKCS11DriverList::Load() returns.
    std::string managerDrivers;
};

// For A, a and /opt/a.so this gives the section [A] with Info=a, Name=/opt/a.so,
// Programs=/opt/a.so,/opt/helper and SignatureToken=/opt/a.sig.
inline std::string driverSection(const std::string& name, const std::string& info,
                                 const std::string& library) {
    return "[" + name + "]\nInfo=" + info + "\nName=" + library + "\nPrograms=" + library +
           ",/opt/helper\nSignatureToken=/opt/" + info + ".sig\n";
}

inline std::vector<DriverListCase> driverListCases() {
    // The text stops after "Driver=", so each case finishes the line with its own names and line
    // end.
    const std::string list = "[PKCS#11.Driver]\nDriver=";
    // The heading "[A]\n" is four characters long; the case with a bare Name line cuts it off with
    // substr(4) to put that line first in the section.
    const std::string a = driverSection("A", "a", "/opt/a.so");
    const std::string b = driverSection("B", "b", "/opt/b.so");
    // Used twice, as it stands and converted by platform::fromUtf8(), with the same entries
    // expected from both encodings.
    const std::string korean = list + "A\n" + driverSection("A", "보안토큰", "/opt/토큰/a.so");
    return {
        {"in the order listed, comments and CRLF lines aside",
         "; drivers\r\n" + list + "B A Gone\r\n; Driver=C\r\n" + a + b +
             driverSection("C", "c", "/c"),
         2, "b=/opt/b.so;a=/opt/a.so;", -1, "b=/opt/b.so;a=/opt/a.so;"},
        {"names in any case",
         list + "A\n[a]\ninfo=a\nNAME=/opt/a.so\nprograms=/p\nsignaturetoken=/s\n", 1,
         "a=/opt/a.so;", 0, "a=/opt/a.so;"},
        {"sections before the list", a + list + "A\n", 1, "a=/opt/a.so;", 0, "a=/opt/a.so;"},
        {"UTF-8", korean, 1, "보안토큰=/opt/토큰/a.so;"_ko, 0, "보안토큰=/opt/토큰/a.so;"_ko},
        {"CP949", platform::fromUtf8(korean), 1, "보안토큰=/opt/토큰/a.so;"_ko, 0,
         "보안토큰=/opt/토큰/a.so;"_ko},
        {"a section of another name is not the driver's",
         list + "A1\n" + driverSection("A", "a", "/opt/a.so"), 0, "", -1, ""},
        {"a key that begins with a key's name is another key", list + "A\n" + a + "Names=/x.so\n",
         1, "a=/opt/a.so;", 0, "a=/opt/a.so;"},
        {"the first section and the first value of a name count",
         list + "A\n" + a + "Name=/opt/b.so\n[A]\nName=/opt/c.so\n", 1, "a=/opt/a.so;", 0,
         "a=/opt/a.so;"},
        {"a key without a value spoils its section alone",
         list + "B A\n[A]\nName\n" + a.substr(4) + b, 1, "b=/opt/b.so;", -1, "b=/opt/b.so;"},
        // What only one of them takes as it always has.
        {"blanks and quotes around a value",
         list + "A\n[A]\nInfo=a\nName= \"/opt/a.so\" \nPrograms=/p\nSignatureToken=/s\n", 1,
         "a= \"/opt/a.so\" ;", 0, "a=/opt/a.so;"},
        {"a name that begins with Driver",
         list + "A DriverX\n" + a + driverSection("DriverX", "x", "/x"), 1, "a=/opt/a.so;", 0,
         "a=/opt/a.so;x=/x;"},
    };
}

}  // namespace test

#include "agent/modules/toolkit_conv.h"

#include <span>

#include "common/strings.h"

namespace ToolkitConv {
namespace {

struct Named {
    int number;
    const char* name;
};

constexpr Named kHashes[] = {{1, nameMD5()},    {2, nameRIPEMD160()}, {3, nameSHA1()},
                             {4, nameHAS160()}, {5, nameSHA256()},    {6, nameSHA384()},
                             {7, nameSHA512()}};
constexpr Named kCiphers[] = {{1, nameDES()}, {2, "3DES"}, {3, nameSEED()}};
constexpr Named kModes[] = {{1, nameECB()}, {2, nameCBC()}, {3, nameCFB()}, {4, nameOFB()}};
constexpr Named kMedia[] = {{0, "HARD"}, {1, "REMOVABLE"}, {2, "SMARTCARD"}, {3, "PKCS11"}};

constexpr int kSha1 = 3;
constexpr int kTripleDes = 2;
constexpr int kCbc = 2;
constexpr int kHardDisk = 0;

int numberOf(std::span<const Named> table, std::string_view name, int fallback) {
    for (const Named& entry : table) {
        if (Util::String::EqualsNoCase(entry.name, name)) {
            return entry.number;
        }
    }
    return fallback;
}

std::string nameOf(std::span<const Named> table, int number) {
    for (const Named& entry : table) {
        if (entry.number == number) {
            return entry.name;
        }
    }
    return Util::String::FromInt(number);
}

}  // namespace

int hashAlgorithmId(std::string_view name) {
    return numberOf(kHashes, name, kSha1);
}

void parseCipherName(std::string_view name, int& algorithm, int& mode) {
    const auto parts = Util::String::Split(name, '-');
    algorithm = parts.size() == 2 ? numberOf(kCiphers, parts[0], kTripleDes) : kTripleDes;
    mode = parts.size() == 2 ? numberOf(kModes, parts[1], kCbc) : kCbc;
}

std::string cipherAlgorithmName(int algorithm) {
    return nameOf(kCiphers, algorithm);
}

std::string cipherModeName(int mode) {
    return nameOf(kModes, mode);
}

int storageTypeId(std::string_view name) {
    return numberOf(kMedia, name, kHardDisk);
}

std::string boolText(bool value) {
    return value ? "TRUE" : "FALSE";
}

bool isTrueText(std::string_view text) {
    return Util::String::EqualsNoCase(text, "true");
}

}  // namespace ToolkitConv

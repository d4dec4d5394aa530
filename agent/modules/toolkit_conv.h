#pragma once

#include <string>
#include <string_view>

// Between the names that pages use, in any case, and the numbers and texts of the components. An
// unknown name never fails: it means the default, and stored data depends on that.
namespace ToolkitConv {

constexpr const char* nameMD5() {
    return "MD5";
}
constexpr const char* nameRIPEMD160() {
    return "RIPEMD160";
}
constexpr const char* nameSHA1() {
    return "SHA1";
}
constexpr const char* nameHAS160() {
    return "HAS160";
}
constexpr const char* nameSHA256() {
    return "SHA256";
}
constexpr const char* nameSHA384() {
    return "SHA384";
}
constexpr const char* nameSHA512() {
    return "SHA512";
}
constexpr const char* nameDES() {
    return "DES";
}
constexpr const char* nameSEED() {
    return "SEED";
}
constexpr const char* nameECB() {
    return "ECB";
}
constexpr const char* nameCBC() {
    return "CBC";
}
constexpr const char* nameCFB() {
    return "CFB";
}
constexpr const char* nameOFB() {
    return "OFB";
}

/// SHA-1 by default, also for "SHA-256".
int hashAlgorithmId(std::string_view name);

/// "SEED-CBC". The defaults are triple DES and CBC.
void parseCipherName(std::string_view name, int& algorithm, int& mode);

/// A number without a name gives its decimal text.
std::string cipherAlgorithmName(int algorithm);
std::string cipherModeName(int mode);

/// The hard disk by default.
int storageTypeId(std::string_view name);

std::string boolText(bool value);
bool isTrueText(std::string_view text);

}  // namespace ToolkitConv

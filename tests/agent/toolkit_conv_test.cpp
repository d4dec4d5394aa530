// The names that pages give for algorithms, media and flags, and what they become. An unknown name
// must keep meaning its default: data stored under it depends on that.
#include <gtest/gtest.h>

#include <utility>

#include "agent/modules/toolkit_conv.h"

namespace {

TEST(ToolkitConv, HashNamesInAnyCaseAndSha1ForTheRest) {
    const std::pair<const char*, int> cases[] = {
        {"MD5", 1},    {"ripemd160", 2}, {"SHA1", 3},    {"has160", 4}, {"sha256", 5},
        {"SHA384", 6}, {"Sha512", 7},    {"SHA-256", 3}, {"", 3},       {"SHA3-256", 3},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(ToolkitConv::hashAlgorithmId(name), number) << name;
    }
}

TEST(ToolkitConv, CipherTextsSplitIntoAlgorithmAndMode) {
    const struct {
        const char* text;
        int algorithm;
        int mode;
    } cases[] = {
        {"seed-cbc", 3, 2}, {"des-ecb", 1, 1},      {"3DES-OFB", 2, 4},  {"aria-cbc", 2, 2},
        {"SEED", 2, 2},     {"SEED-CBC-PAD", 2, 2}, {"SEED--OFB", 3, 4}, {"seed - cfb", 3, 3},
        {"", 2, 2},         {"SEED-GCM", 3, 2},
    };
    for (const auto& [text, algorithm, mode] : cases) {
        int foundAlgorithm = 0;
        int foundMode = 0;
        ToolkitConv::parseCipherName(text, foundAlgorithm, foundMode);
        EXPECT_EQ(std::pair(foundAlgorithm, foundMode), std::pair(algorithm, mode)) << text;
    }
    EXPECT_EQ(ToolkitConv::cipherAlgorithmName(3), "SEED");
    EXPECT_EQ(ToolkitConv::cipherAlgorithmName(2), "3DES");
    EXPECT_EQ(ToolkitConv::cipherAlgorithmName(4), "4");
    EXPECT_EQ(ToolkitConv::cipherModeName(4), "OFB");
    EXPECT_EQ(ToolkitConv::cipherModeName(0), "0");
}

TEST(ToolkitConv, MediaAndFlags) {
    EXPECT_EQ(ToolkitConv::storageTypeId("pkcs11"), 3);
    EXPECT_EQ(ToolkitConv::storageTypeId("Removable"), 1);
    EXPECT_EQ(ToolkitConv::storageTypeId("SMARTCARD"), 2);
    EXPECT_EQ(ToolkitConv::storageTypeId("USB"), 0);

    EXPECT_EQ(ToolkitConv::boolText(true), "TRUE");
    EXPECT_EQ(ToolkitConv::boolText(false), "FALSE");
    for (const char* text : {"true", "TRUE", "True"}) {
        EXPECT_TRUE(ToolkitConv::isTrueText(text)) << text;
    }
    for (const char* text : {"1", "yes", "", "truee"}) {
        EXPECT_FALSE(ToolkitConv::isTrueText(text)) << text;
    }
}

}  // namespace

/*
 * Checks the layers of stored configuration: one INI file in several encodings, settings merged
 * from the machine's and the user's files, and a registry that keeps text under nested keys. Each
 * test writes its values first and then reads them through the public classes.
 */
#include "platform/settings.h"

#include <gmock/gmock.h>

#include "platform/code_page.h"
#include "platform/registry.h"
#include "tests/support/files.h"

namespace platform {
namespace {

TEST(IniFile, ReadsUtf8AndCp949Alike) {
    const std::string text = "; note\r\n[ Token ]\r\nName = \"보안 토큰\" \r\nname=second\r\n";
    // The same text as plain UTF-8, with a byte order mark, and in the code page. In each the
    // first of the two names wins, and blanks and quotes are dropped.
    for (const auto& stored : {text, "\xEF\xBB\xBF" + text, fromUtf8(text)}) {
        test::writeFile("a.ini", stored);
        EXPECT_EQ(IniFile::load("a.ini").value("TOKEN", "name"), "보안 토큰"_ko);
    }
}

TEST(Settings, UserOverridesMachineOnlyWhereAllowed) {
    test::writeFile(systemFolder() / "zevra.conf", "[A]\nport=1\nroots=/é; /b;\n");
    test::writeFile(dataFolder() / "zevra.conf", "[A]\nport=2\nbad=2x\nfile=/josé/key\n");

    const auto settings = Settings::forUser();
    EXPECT_EQ(settings.number("A", "port", 0), 2);
    // "2x" is not taken as 2; the caller's default is returned.
    EXPECT_EQ(settings.number("A", "bad", 7), 7);
    EXPECT_EQ(settings.list("A", "roots").size(), 2);
    EXPECT_EQ(settings.path("A", "file"), "/josé/key");
    EXPECT_EQ(Settings::forMachine().number("A", "port", 0), 1);
}

TEST(Registry, KeepsATreeOfValues) {
    const auto registry = Registry::forUser();
    ASSERT_TRUE(registry.setText("Software\\A\\B", "", " 값 "_ko));
    ASSERT_TRUE(registry.setText("Software\\AB", "level", "0x10"));
    // A line break is refused, as it could otherwise start a section of its own.
    EXPECT_FALSE(registry.setText("Software\\AB", "x", "\n[Injected]"));

    EXPECT_EQ(registry.text("software\\a\\b"), " 값 "_ko);
    EXPECT_TRUE(registry.hasKey("Software\\A"));
    EXPECT_FALSE(Registry::forMachine().hasKey("Software"));

    ASSERT_TRUE(registry.removeKey("Software\\A"));
    // Removing a key takes its subkeys along, but not AB, which merely begins with the same
    // letters.
    EXPECT_FALSE(registry.hasKey("Software\\A\\B"));
    EXPECT_EQ(registry.number("Software\\AB", "LEVEL"), 16);
}

}  // namespace
}  // namespace platform

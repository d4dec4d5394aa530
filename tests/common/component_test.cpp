#include <gtest/gtest.h>

#include "common/com_util.h"
#include "common/files.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "tests/common/sample_component.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"
#include "tests/support/temp_home.h"

namespace {

using platform::Registry;
using test::ISample;
using test::kSampleClass;

const std::string kLibrary = test::buildDir() / "tests/libSampleComponent.so";

void enrol(const Registry& registry, const std::string& classId, const std::string& server,
           const std::string& key = "InprocServer32") {
    ASSERT_TRUE(registry.setText(R"(Software\Classes\CLSID\)" + classId + "\\" + key, "", server));
}

TEST(Component, LivesAsLongAsItsReferences) {
    enrol(Registry::forMachine(), kSampleClass, kLibrary);
    auto sample = platform::createComponent<ISample>("{0a1b2c3d-0000-4000-8000-00000000000a}");
    ASSERT_TRUE(sample);
    std::string letter;
    EXPECT_EQ(sample->Letter(1, &letter), platform::kOk);
    EXPECT_EQ(letter, "b");
    EXPECT_THROW(platform::throwIfFailed(sample->Letter(9, &letter)), platform::ComError);

    const platform::SharedLibrary library(kLibrary);
    const auto canUnload = library.find<platform::HResult()>("DllCanUnloadNow");
    EXPECT_EQ(canUnload(), platform::kFalse);
    sample.reset();
    EXPECT_EQ(canUnload(), platform::kOk);
}

TEST(Component, SaysWhyItCannotBeCreated) {
    const auto create = [](const char* classId, const char* interfaceId = ISample::kId) {
        void* object = &classId;
        const auto status = platform::createInstance(classId, interfaceId, &object);
        EXPECT_EQ(object, nullptr);
        return status;
    };
    EXPECT_EQ(create(kSampleClass), platform::kClassNotRegistered);
    enrol(Registry::forUser(), kSampleClass, "/nowhere/lib.so");
    EXPECT_EQ(create(kSampleClass), platform::kLibraryNotLoaded);
    enrol(Registry::forUser(), kSampleClass, kLibrary);
    EXPECT_EQ(create(kSampleClass, "{other}"), platform::kNoInterface);
    enrol(Registry::forUser(), "{other}", kLibrary);
    EXPECT_EQ(create("{other}"), platform::kClassNotAvailable);
}

TEST(Component, ServerIsTheUsersLibraryThenTheMachinesThenAProgram) {
    const test::ScopedVariable variable("PLACE", "/Opt");
    EXPECT_EQ(CComUtil::GetServer(kSampleClass), "");
    enrol(Registry::forUser(), kSampleClass, R"("%PLACE%/Server" %UNSET%)", "LocalServer32");
    EXPECT_EQ(CComUtil::GetServer(kSampleClass), "/Opt/Server %UNSET%");
    enrol(Registry::forMachine(), kSampleClass, "/machine.so");
    EXPECT_EQ(CComUtil::GetServer(kSampleClass), "/machine.so");
    enrol(Registry::forUser(), kSampleClass, "/user.so");
    EXPECT_EQ(CComUtil::GetServer(kSampleClass), "/user.so");

    EXPECT_EQ(CComUtil::GetServer(platform::class_id::kIssuanceControl),
              test::buildDir() / "lib/libAxQMClientX.so");
}

TEST(FileVersion, TellsAMissingFileFromOneWithoutAVersion) {
    test::writeFile("cut", test::readText(kLibrary).substr(0, 200));
    EXPECT_EQ(Util::File::GetFileVersion('"' + kLibrary + '"'), "3,0,65535,7");
    for (const char* missing : {"", "\"", "nothing"}) {
        EXPECT_EQ(Util::File::GetFileVersion(missing), "0,0,0,0") << missing;
    }
    for (const char* plain : {"/bin/sh", "cut", "."}) {
        EXPECT_EQ(Util::File::GetFileVersion(plain), "") << plain;
    }
}

}  // namespace

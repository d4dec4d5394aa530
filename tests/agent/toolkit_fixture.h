// What the tests of the module "QMToolkit" share: the commands that it answers by name, and the
// scripted component that stands in for the toolkit.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/registry.h"
#include "platform/shared_library.h"
#include "tests/agent/scripted_toolkit.h"
#include "tests/support/locations.h"

namespace test {

/// Besides "getResult".

inline constexpr const char* kToolkitCommands[] = {
    "signData",
    "signFile",
    "verifySignedData",
    "verifySignedFile",
    "base64EncodeData",
    "base64DecodeData",
    "encryptData",
    "decryptData",
    "envelopData",
    "decryptEnvelopedData",
    "envelopFile",
    "decryptEnvelopedFile",
    "hashData",
    "hashFile",
    "generateSignature",
    "verifySignature",
    "getDataFromLDAP",
    "encryptFile",
    "decryptFile",
    "generateRandomNumber",
    "getCertificateProperties",
    "addSignInSignedData",
    "addSignInSignedFile",
    "loginData",
    "makeSigData",
    "makeSigFile",
    "addSignInSigData",
    "addSignInSigFile",
    "verifySigData",
    "verifySigFile",
    "verifyVID",
    "verifyVID2",
    "signDataWithTimeStampToken",
    "makeBiddingData",
    "multiSignData",
    "multiSignFile",
    "multiGenerateSignature",
    "multiSignDataWithTimeStampToken",
    "getCertificatesAndKeys",
    "genSignatureStart",
    "genSignatureRunAndClear",
    "genSignatureRun",
    "genSignatureClear",
};

inline const std::string& scriptedToolkitLibrary() {
    static const std::string library = buildDir() / "tests/libScriptedToolkit.so";
    return library;
}

/// Makes the scripted component this user's toolkit class.
inline void registerScriptedToolkit() {
    platform::Registry::forUser().setText(std::string(R"(Software\Classes\CLSID\)") +
                                              platform::class_id::kToolkit + R"(\InprocServer32)",
                                          "", scriptedToolkitLibrary());
}

/// The scripted component's script, which its library, loaded once, keeps.
inline ToolkitScript& scriptedToolkit() {
    static const platform::SharedLibrary library(scriptedToolkitLibrary());
    return *library.find<ToolkitScript*()>("ScriptedToolkit")();
}

}  // namespace test

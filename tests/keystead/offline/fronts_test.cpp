// The flat functions of the media, token, PFX, CMP, directory and CMS families against their C++
// forms, which the manager's own code runs under the flat function's name: the same inputs must
// give the same code, the same stored text and the same result.
#include <functional>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cmp.h"
#include "keystead/cltk/cms.h"
#include "keystead/cltk/directory.h"
#include "keystead/cltk/media/card.h"
#include "keystead/cltk/media/media.h"
#include "keystead/cltk/media/store.h"
#include "keystead/cltk/operation_names.h"
#include "keystead/cltk/pfx.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/cltk/pkcs11_cmp.h"
#include "tests/keystead/offline/toolkit.h"

namespace test::offline {
namespace {

namespace cltk = keystead::cltk;
namespace operation = keystead::cltk::operation;
using cltk::kSeed;

// One call in both its forms. The operation is the name handed to apiCall for the C++ form and
// also the name expected in the brackets of the stored text, so it must be the one the flat
// function reports under.
struct Case {
    const char* name;
    std::function<int(CLTK_API_CTX*)> flat;
    const char* operation;
    // Returns nothing, so any value the C++ function gives back is dropped; the code to compare
    // comes from apiCall.
    std::function<void(CLTK_API_CTX&)> step;
};

// Runs both forms of a case on the one context the fixture holds. A case is therefore only fair if
// its first run leaves nothing behind that would change the second.
class Fronts : public Toolkit {
protected:
    // The text is held as a string of its own, so the outcome of the first form still stands after
    // the second has run on the same context.
    struct Outcome {
        int code;
        std::string text;
    };

    // The text is fetched straight after the call, before another call on the context can replace
    // it.
    Outcome flat(const Case& entry) {
        const int code = entry.flat(ctx);
        return {code, errorText()};
    }

    // The step gets the same context that apiCall is given, so what it stores and what errorText
    // reads belong together.
    Outcome cpp(const Case& entry) {
        const int code = cltk::apiCall(ctx, entry.operation, [&] { entry.step(*ctx); });
        return {code, errorText()};
    }

    // Runs the flat form and then the C++ form of each case and compares code and text. The checks
    // are EXPECT, so one differing case does not hide those after it, and each message carries the
    // name of its case. With fail set, the case must also be a failure.
    void expectAlike(const std::vector<Case>& cases, bool fail = true) {
        for (const Case& entry : cases) {
            const Outcome before = flat(entry);
            const Outcome after = cpp(entry);
            EXPECT_EQ(before.code, after.code) << entry.name;
            EXPECT_EQ(before.text, after.text) << entry.name;
            if (fail) {
                // Two successes would compare equal too, so this notices a case that no longer
                // fails. Looking at the first outcome is enough, as the second has just been
                // compared with it.
                EXPECT_NE(before.code, 0) << entry.name;
                // For an operation named X the text has to start with "[X] ". This pins the name
                // itself, which the comparison of the two texts alone would not do if both carried
                // the same wrong one.
                EXPECT_THAT(before.text, StartsWith(std::string("[") + entry.operation + "] "))
                    << entry.name;
            }
        }
    }

    // Gives a string by value. Calling c_str() on the result is fine within a single call
    // expression, but the pointer must not be kept longer; paths used more than once are stored in
    // a variable first.
    std::string at(const std::string& name) const { return (home() / name).string(); }

    // The genuine certificate and key. Cases use them for the arguments that are not meant to be
    // at fault. GoogleTest builds a new fixture for each test, so each test has its own holder.
    const Holder a = makeHolder("a");
    // Stands for an argument that is left out, where junk stands for one that is present but
    // malformed.
    const ByteString empty;
    const ByteString junk = ByteString("junk");
};

TEST_F(Fronts, DiskFunctionsFailAlike) {
    // Writes the key file that the cases below read, aim their failing writes at and use as an
    // obstacle in a path. Without it they would fail for other reasons, hence ASSERT.
    ASSERT_EQ(
        CLTK_MEDIA_DISK_WritePriKey(ctx, kSeed, at("signPri.key").c_str(), "right", Input(a.key)),
        0);
    // A file that exists but has no bytes, to tell the empty file apart from the missing one.
    writeFile(home() / "empty", std::string_view());
    // The test does not create the directory "missing", so neither the directory nor the file in
    // it is there.
    const std::string missing = at("missing/file");
    // Leads through signPri.key, which is a regular file and not a directory, so nothing can be
    // created there whatever rights the user running the test has.
    const std::string blocked = at("signPri.key") + "/file";
    const std::string key = at("signPri.key");
    // The lambdas capture the local strings by reference, which holds because expectAlike runs
    // them all before it returns. Four of the writes aim at the good key file itself and are
    // refused for what they are given; the reading after the table relies on that file still being
    // intact.
    expectAlike({
        {"read key without path",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_DISK_ReadPriKey(c, "", "right", &out); },
         operation::kMediaDiskReadPriKey, [](CLTK_API_CTX&) { cltk::readDiskKey("", "right"); }},
        {"read missing key",
         [&](CLTK_API_CTX* c) {
             return CLTK_MEDIA_DISK_ReadPriKey(c, missing.c_str(), "right", &out);
         },
         operation::kMediaDiskReadPriKey,
         [&](CLTK_API_CTX&) { cltk::readDiskKey(missing, "right"); }},
        {"read key with a wrong password",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_DISK_ReadPriKey(c, key.c_str(), "wrong", &out); },
         operation::kMediaDiskReadPriKey, [&](CLTK_API_CTX&) { cltk::readDiskKey(key, "wrong"); }},
        {"read missing file",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_DISK_ReadFile(c, missing.c_str(), &out); },
         operation::kMediaDiskReadFile, [&](CLTK_API_CTX&) { cltk::readDiskFile(missing); }},
        {"read empty file",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_DISK_ReadFile(c, at("empty").c_str(), &out); },
         operation::kMediaDiskReadFile, [&](CLTK_API_CTX&) { cltk::readDiskFile(at("empty")); }},
        {"read missing certificate",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_DISK_ReadCert(c, missing.c_str(), &out); },
         operation::kMediaDiskReadCert, [&](CLTK_API_CTX&) { cltk::readDiskCert(missing); }},
        {"write no data",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_DISK_WriteFile(c, key.c_str(), Input(empty)); },
         operation::kMediaDiskWriteFile, [&](CLTK_API_CTX&) { cltk::writeDiskFile(key, empty); }},
        {"write file where it cannot lie",
         [&](CLTK_API_CTX* c) {
             // The data is not empty, unlike in the case before the last, so it is the path that
             // has to be refused.
             return CLTK_MEDIA_DISK_WriteFile(c, blocked.c_str(), Input(junk));
         },
         operation::kMediaDiskWriteFile,
         [&](CLTK_API_CTX&) { cltk::writeDiskFile(blocked, junk); }},
        {"write no certificate",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_DISK_WriteCert(c, key.c_str(), Input(empty)); },
         operation::kMediaDiskWriteCert, [&](CLTK_API_CTX&) { cltk::writeDiskCert(key, empty); }},
        {"write certificate where it cannot lie",
         [&](CLTK_API_CTX* c) {
             // A genuine certificate, so that its contents give no reason to fail before the path
             // does.
             return CLTK_MEDIA_DISK_WriteCert(c, blocked.c_str(), Input(a.certificate));
         },
         operation::kMediaDiskWriteCert,
         [&](CLTK_API_CTX&) { cltk::writeDiskCert(blocked, a.certificate.view()); }},
        {"write key under RC4",
         [&](CLTK_API_CTX* c) {
             // Differs from the write that succeeded at the start of the test only in the cipher,
             // kRc4 in place of kSeed.
             return CLTK_MEDIA_DISK_WritePriKey(c, cltk::kRc4, key.c_str(), "right", Input(a.key));
         },
         operation::kMediaDiskWritePriKey,
         [&](CLTK_API_CTX&) { cltk::writeDiskKey(cltk::kRc4, key, "right", a.key.view()); }},
        {"write a key that is none",
         [&](CLTK_API_CTX* c) {
             // Cipher, path and password are those of the successful write; only the key bytes are
             // wrong.
             return CLTK_MEDIA_DISK_WritePriKey(c, kSeed, key.c_str(), "right", Input(junk));
         },
         operation::kMediaDiskWritePriKey,
         [&](CLTK_API_CTX&) { cltk::writeDiskKey(kSeed, key, "right", junk); }},
        {"load no library", [](CLTK_API_CTX* c) { return CLTK_MEDIA_Load(c, "", 0); },
         operation::kMediaLoad, [](CLTK_API_CTX& c) { cltk::loadMedia(c, ""); }},
        {"load a missing library",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_Load(c, missing.c_str(), 0); },
         operation::kMediaLoad, [&](CLTK_API_CTX& c) { cltk::loadMedia(c, missing); }},
    });

    // The successful way, run last. It also shows that the refused writes above have left the key
    // file as it was, since the original key must still come out of it under the same password.
    ByteString opened;
    ASSERT_EQ(CLTK_MEDIA_DISK_ReadPriKey(ctx, key.c_str(), "right", &out), 0);
    // apiCall gives back only a code, so the key leaves the step through the captured variable.
    ASSERT_EQ(cltk::apiCall(ctx, operation::kMediaDiskReadPriKey,
                            [&] { opened = cltk::readDiskKey(key, "right"); }),
              0);
    EXPECT_EQ(opened, out.bytes());
    // Agreement between the two forms would not be enough, as both could return the same wrong
    // bytes; this ties them to the key that was written.
    EXPECT_EQ(opened, a.key);
}

TEST_F(Fronts, CardStoreAndTokenFunctionsFailAlike) {
    // Any bytes that are not empty will do. The cases with this key ID get past the check for a
    // missing one and fail for want of a session.
    const ByteString keyId = ByteString("id");
    // The test loads no media library and opens no token session, so cases with complete arguments
    // fail on that, and the others on the argument they leave out. Where the flat form takes a
    // null pointer, as the PIN of the card key deletion, the C++ form takes an empty string, and
    // both must report the same.
    expectAlike({
        {"card read without PIN",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_CARD_ReadCert(c, 1, "", &out); },
         operation::kMediaCardReadCert, [](CLTK_API_CTX& c) { cltk::readCardCert(c, 1, ""); }},
        {"card read without library",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_CARD_ReadCert(c, 1, "0000", &out); },
         operation::kMediaCardReadCert, [](CLTK_API_CTX& c) { cltk::readCardCert(c, 1, "0000"); }},
        {"card key without library",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_CARD_ReadPriKey(c, 1, "0000", "pw", &out); },
         operation::kMediaCardReadPriKey,
         [](CLTK_API_CTX& c) { cltk::readCardKey(c, 1, "0000", "pw"); }},
        {"card write of no certificate",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_CARD_WriteCert(c, 1, "0000", Input(empty)); },
         operation::kMediaCardWriteCert,
         [&](CLTK_API_CTX& c) { cltk::writeCardCert(c, 1, "0000", empty); }},
        {"card write of no key",
         [&](CLTK_API_CTX* c) {
             // Slot, cipher, PIN and password are all given, so only the key is lacking, although
             // no library is loaded either. Both forms must name the same one of the two faults.
             return CLTK_MEDIA_CARD_WritePriKey(c, 1, kSeed, "0000", "pw", Input(empty));
         },
         operation::kMediaCardWritePriKey,
         [&](CLTK_API_CTX& c) { cltk::writeCardKey(c, 1, kSeed, "0000", "pw", empty); }},
        {"card deletion without library",
         [](CLTK_API_CTX* c) { return CLTK_MEDIA_CARD_DeleteCert(c, 1, "0000"); },
         operation::kMediaCardDeleteCert,
         [](CLTK_API_CTX& c) { cltk::deleteCardCert(c, 1, "0000"); }},
        {"card key deletion without PIN",
         [](CLTK_API_CTX* c) { return CLTK_MEDIA_CARD_DeletePriKey(c, 1, nullptr, "pw"); },
         operation::kMediaCardDeletePriKey,
         [](CLTK_API_CTX& c) { cltk::deleteCardKey(c, 1, "", "pw"); }},
        {"store write of no certificate",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_WINS_WriteCert(c, Input(empty)); },
         operation::kMediaWinsWriteCert, [&](CLTK_API_CTX&) { cltk::writeStoreCert(empty); }},
        {"store import without password",
         [&](CLTK_API_CTX* c) { return CLTK_MEDIA_WINS_WriteCertAndPriKey(c, 0, "", Input(junk)); },
         operation::kMediaWinsWriteCertAndPriKey,
         [&](CLTK_API_CTX&) { cltk::writeStoreCertAndKey(0, "", junk); }},
        {"store import of no file",
         [&](CLTK_API_CTX* c) {
             // The reverse of the case before it: here the password is given and the file is
             // empty, there the file has bytes and the password is empty.
             return CLTK_MEDIA_WINS_WriteCertAndPriKey(c, 0, "pw", Input(empty));
         },
         operation::kMediaWinsWriteCertAndPriKey,
         [&](CLTK_API_CTX&) { cltk::writeStoreCertAndKey(0, "pw", empty); }},
        {"token list without driver",
         [](CLTK_API_CTX* c) {
             // The flat form writes into an array of the caller's, which is given room for
             // kMaxTokenSlots entries. The results are local to the lambda because only code and
             // text are compared.
             uint32_t slots[keystead::kMaxTokenSlots] = {};
             int count = 0;
             return CLTK_PKCS11_GetSlotList(c, slots, &count);
         },
         operation::kPkcs11GetSlotList, [](CLTK_API_CTX& c) { cltk::tokenSlots(c); }},
        {"token information without wrapper",
         [](CLTK_API_CTX* c) {
             keystead::TokenInfo info{};
             return CLTK_PKCS11_GetTokenInfo(c, 1, &info);
         },
         operation::kPkcs11GetTokenInfo, [](CLTK_API_CTX& c) { cltk::tokenInfo(c, 1); }},
        {"token slot without wrapper",
         [](CLTK_API_CTX* c) { return CLTK_PKCS11_OpenSessionWithSlotID(c, 1, "0000", 0); },
         operation::kPkcs11OpenSessionWithSlotID,
         [](CLTK_API_CTX& c) { cltk::openTokenSlot(c, 1, "0000", 0); }},
        {"token count without session",
         [](CLTK_API_CTX* c) {
             int count = 0;
             return CLTK_PKCS11_GetCertCnt(c, &count);
         },
         operation::kPkcs11GetCertCnt, [](CLTK_API_CTX& c) { cltk::tokenCertCount(c); }},
        {"token entry without session",
         [&](CLTK_API_CTX* c) {
             // The flat form needs a place for each part of the entry, while the C++ form takes
             // just the index. None of them is looked at afterwards.
             int kind = 0;
             Output dn;
             return CLTK_PKCS11_GetCertInfo(c, 0, &kind, &dn, &out);
         },
         operation::kPkcs11GetCertInfo, [](CLTK_API_CTX& c) { cltk::tokenCertEntry(c, 0); }},
        {"token certificate of no key ID",
         [&](CLTK_API_CTX* c) { return CLTK_PKCS11_ReadCert(c, Input(empty), &out); },
         operation::kPkcs11ReadCert, [&](CLTK_API_CTX& c) { cltk::readTokenCert(c, empty); }},
        {"token certificate without session",
         [&](CLTK_API_CTX* c) { return CLTK_PKCS11_ReadCert(c, Input(keyId), &out); },
         operation::kPkcs11ReadCert, [&](CLTK_API_CTX& c) { cltk::readTokenCert(c, keyId); }},
        {"token random without session",
         [&](CLTK_API_CTX* c) { return CLTK_PKCS11_ReadRandomForVID(c, Input(keyId), &out); },
         operation::kPkcs11ReadRandomForVID,
         [&](CLTK_API_CTX& c) { cltk::readTokenRandom(c, keyId); }},
        {"token write of no key",
         [&](CLTK_API_CTX* c) {
             // The certificate is genuine and only the key is empty. There is no session either,
             // so this too depends on both forms checking in the same order.
             return CLTK_PKCS11_WriteCertAndPriKey(c, Input(a.certificate), Input(empty));
         },
         operation::kPkcs11WriteCertAndPriKey,
         [&](CLTK_API_CTX& c) { cltk::writeTokenPair(c, a.certificate.view(), empty); }},
        {"token deletion without session",
         [&](CLTK_API_CTX* c) { return CLTK_PKCS11_DeleteCertAndPriKey(c, Input(keyId)); },
         operation::kPkcs11DeleteCertAndPriKey,
         [&](CLTK_API_CTX& c) { cltk::deleteTokenPair(c, keyId); }},
        {"driver check without files",
         [&](CLTK_API_CTX* c) {
             return CLTK_PKCS11_VerifySignatureValue(c, "", Input(a.certificate), Input(junk));
         },
         operation::kPkcs11VerifySignatureValue,
         [&](CLTK_API_CTX&) { cltk::verifyDriverSignature("", a.certificate.view(), junk); }},
        {"driver check of a broken list",
         [&](CLTK_API_CTX* c) {
             // The same certificate and signature value as in the case before; only the list
             // changes, from an empty one to "a.so".
             return CLTK_PKCS11_VerifySignatureValue(c, "a.so", Input(a.certificate), Input(junk));
         },
         operation::kPkcs11VerifySignatureValue,
         [&](CLTK_API_CTX&) { cltk::verifyDriverSignature("a.so", a.certificate.view(), junk); }},
    });
}

TEST_F(Fronts, PfxFunctionsFailAlikeAndImportAlike) {
    // The PFX functions take sets, so even a single certificate or key has to be wrapped by
    // objectSet.
    const ByteString certificates = objectSet({a.certificate});
    const ByteString keys = objectSet({a.key});
    // Makes the file that the import cases need, under the password "secret".
    ASSERT_EQ(CLTK_PFX_ExportMultiPair(ctx, 0, "secret", Input(certificates), Input(keys), &out),
              0);
    // Taken out now because the failing exports below are handed the same out again.
    const ByteString file = out.bytes();
    // Shared by the failing imports and the successful one after the table, which fills them for
    // the comparison at the end.
    Output certificateSet;
    Output keySet;
    Output caList;
    expectAlike({
        {"export without password",
         [&](CLTK_API_CTX* c) {
             // A null password here answers to the empty one in the C++ form. The sets are the
             // good ones from which the file was made.
             return CLTK_PFX_ExportMultiPair(c, 0, nullptr, Input(certificates), Input(keys), &out);
         },
         operation::kPfxExportMultiPair,
         [&](CLTK_API_CTX& c) { cltk::exportPfx(c, 0, "", certificates.view(), keys.view()); }},
        {"export of broken sets",
         [&](CLTK_API_CTX* c) {
             // Only the certificates are malformed; the key set and the password are those of the
             // export that succeeded.
             return CLTK_PFX_ExportMultiPair(c, 0, "secret", Input(junk), Input(keys), &out);
         },
         operation::kPfxExportMultiPair,
         [&](CLTK_API_CTX& c) { cltk::exportPfx(c, 0, "secret", junk, keys.view()); }},
        {"import under a wrong password",
         [&](CLTK_API_CTX* c) {
             // The file is the one that opens under "secret" further down, so the password alone
             // is to blame.
             return CLTK_PFX_ImportMultiPair(c, "wrong", Input(file), &certificateSet, &keySet,
                                             &caList);
         },
         operation::kPfxImportMultiPair,
         [&](CLTK_API_CTX&) { cltk::importPfx("wrong", file.view()); }},
        {"import of no file",
         [&](CLTK_API_CTX* c) {
             return CLTK_PFX_ImportMultiPair(c, "secret", Input(empty), &certificateSet, &keySet,
                                             &caList);
         },
         operation::kPfxImportMultiPair, [&](CLTK_API_CTX&) { cltk::importPfx("secret", empty); }},
    });

    // Run after the failures, on the same three outputs, so that what they hold now comes from
    // this import.
    ASSERT_EQ(
        CLTK_PFX_ImportMultiPair(ctx, "secret", Input(file), &certificateSet, &keySet, &caList), 0);
    // Called without apiCall, since here the result matters and not a code or a stored text. It
    // needs no context.
    const cltk::PfxPairs pairs = cltk::importPfx("secret", file.view());
    EXPECT_EQ(pairs.certificates, certificateSet.bytes());
    EXPECT_EQ(pairs.keys, keySet.bytes());
    // The test exports no CA certificates of its own, yet this list is compared as well, so both
    // forms must agree on what they give back for it.
    EXPECT_EQ(pairs.caPubs, caList.bytes());
}

TEST_F(Fronts, CmpDirectoryAndSigningFunctionsFailAlike) {
    // One type, one certificate and one key, so the three sets have an entry each and match one
    // another. A case then empties or breaks one of them.
    const ByteString types = objectSet({ByteString("sign")});
    const ByteString certificates = objectSet({a.certificate});
    const ByteString keys = objectSet({a.key});
    // The flat functions want these as places for their results. Their contents are not compared.
    Output typeSet;
    Output certificateSet;
    Output keySet;
    Output caList;
    Output signKeyId;
    Output kmKeyId;
    // Hides the fixture's at for the rest of this test: here it makes the authority that the C++
    // forms take in place of a separate host and port. The default IdentityInput answers to the
    // two null pointers in the flat request and update calls.
    const auto at = [](const char* host, int port) {
        return cltk::CmpAuthority{host, port, cltk::IdentityInput{}};
    };
    // The cases that give both a host and a port lack something else, such as the code, the keys,
    // the types or a token session. None of them describes a request that could be carried
    // through.
    expectAlike({
        {"an unknown protocol", [](CLTK_API_CTX* c) { return CLTK_CMP_SetProtocol(c, 3); },
         operation::kCmpSetProtocol, [](CLTK_API_CTX& c) { cltk::setCmpProtocol(c, 3); }},
        {"a request without CA",
         [&](CLTK_API_CTX* c) {
             return CLTK_CMP_CertRequest2(c, "", 4829, "ref", "code", nullptr, nullptr, &typeSet,
                                          &certificateSet, &keySet, &caList);
         },
         operation::kCmpCertRequest2,
         [&](CLTK_API_CTX& c) { cltk::requestCertificates(c, at("", 4829), "ref", "code"); }},
        {"a request without port",
         [&](CLTK_API_CTX* c) {
             // Port 0 counts as no port; the host is given, so this is not the failure of the case
             // before.
             return CLTK_CMP_CertRequest2(c, "ca", 0, "ref", "code", nullptr, nullptr, &typeSet,
                                          &certificateSet, &keySet, &caList);
         },
         operation::kCmpCertRequest2,
         [&](CLTK_API_CTX& c) { cltk::requestCertificates(c, at("ca", 0), "ref", "code"); }},
        {"a request without authorisation code",
         [&](CLTK_API_CTX* c) {
             // The reference is there but the code is null, which the C++ form receives as an
             // empty string.
             return CLTK_CMP_CertRequest2(c, "ca", 4829, "ref", nullptr, nullptr, nullptr, &typeSet,
                                          &certificateSet, &keySet, &caList);
         },
         operation::kCmpCertRequest2,
         [&](CLTK_API_CTX& c) { cltk::requestCertificates(c, at("ca", 4829), "ref", ""); }},
        {"an update of no keys",
         [&](CLTK_API_CTX* c) {
             // The certificate set goes in through an Output, the place where the renewed one
             // would come out. It is filled anew inside the lambda so that each run starts from
             // the same input.
             Output renewed;
             Output noKeys;
             CLTK_BINSTR_SetData(certificates.data(), static_cast<int>(certificates.size()),
                                 &renewed);
             // noKeys was never filled, so the call gets an empty key set, the counterpart of the
             // empty third member in the C++ form.
             return CLTK_CMP_CertUpdate2(c, "ca", 4829, 1, nullptr, nullptr, &typeSet, &renewed,
                                         &noKeys, &caList);
         },
         operation::kCmpCertUpdate2,
         [&](CLTK_API_CTX& c) {
             cltk::updateCertificates(c, at("ca", 4829), 1, {types, certificates, {}, {}});
         }},
        {"a revocation of no types",
         [&](CLTK_API_CTX* c) {
             // The types are empty while certificates and keys are good. The C++ form has them in
             // the same order: types, certificates, keys.
             return CLTK_CMP_CertRevoke2(c, "ca", 4829, 1, Input(empty), Input(certificates),
                                         Input(keys));
         },
         operation::kCmpCertRevoke2,
         [&](CLTK_API_CTX& c) {
             cltk::revokeCertificates(c, at("ca", 4829), 1, {{}, certificates, keys, {}});
         }},
        {"a revocation of broken sets",
         [&](CLTK_API_CTX* c) {
             // The same call with junk as the types: not empty any more, but not a readable set.
             return CLTK_CMP_CertRevoke2(c, "ca", 4829, 1, Input(junk), Input(certificates),
                                         Input(keys));
         },
         operation::kCmpCertRevoke2,
         [&](CLTK_API_CTX& c) {
             cltk::revokeCertificates(c, at("ca", 4829), 1, {junk, certificates, keys, {}});
         }},
        {"a token request without CA",
         [&](CLTK_API_CTX* c) {
             // The token has no session here either, so two things are wrong at once. The code and
             // text agree only if both forms check the host and the session in the same order.
             return CLTK_PKCS11_CMP_CertRequest(c, nullptr, 4829, "ref", "code", nullptr, nullptr,
                                                &signKeyId, &kmKeyId);
         },
         operation::kPkcs11CmpCertRequest,
         [&](CLTK_API_CTX& c) {
             cltk::requestCertificatesOnToken(c, at("", 4829), "ref", "code");
         }},
        {"a token request without session",
         [&](CLTK_API_CTX* c) {
             // The same request with a host, which leaves the session as what is lacking.
             return CLTK_PKCS11_CMP_CertRequest(c, "ca", 4829, "ref", "code", nullptr, nullptr,
                                                &signKeyId, &kmKeyId);
         },
         operation::kPkcs11CmpCertRequest,
         [&](CLTK_API_CTX& c) {
             cltk::requestCertificatesOnToken(c, at("ca", 4829), "ref", "code");
         }},
        {"a token update without port",
         [&](CLTK_API_CTX* c) {
             // As with the missing host, the port is checked against a context that has no session
             // as well.
             return CLTK_PKCS11_CMP_CertUpdate(c, "ca", 0, 1, nullptr, nullptr, &signKeyId,
                                               &kmKeyId);
         },
         operation::kPkcs11CmpCertUpdate,
         [&](CLTK_API_CTX& c) { cltk::updateCertificatesOnToken(c, at("ca", 0), 1, {}); }},
        {"a token revocation without session",
         [&](CLTK_API_CTX* c) {
             // Both key IDs are empty, as in the default value given to the C++ form, and the
             // session is lacking too.
             return CLTK_PKCS11_CMP_CertRevoke(c, "ca", 4829, 1, Input(empty), Input(empty));
         },
         operation::kPkcs11CmpCertRevoke,
         [&](CLTK_API_CTX& c) { cltk::revokeCertificatesOnToken(c, at("ca", 4829), 1, {}); }},
        {"a download from nowhere",
         [&](CLTK_API_CTX* c) { return CLTK_DSAP_GetDataByURL(c, CLTK_DSAP_CA_CERT, "", &out); },
         operation::kDsapGetDataByURL,
         [](CLTK_API_CTX& c) { cltk::getDirectoryData(c, CLTK_DSAP_CA_CERT, ""); }},
        {"a download from a broken location",
         [&](CLTK_API_CTX* c) {
             // Not empty, so it gets past the check of the case before, but it has no scheme or
             // host that could be used.
             return CLTK_DSAP_GetDataByURL(c, CLTK_DSAP_CA_CERT, "nowhere", &out);
         },
         operation::kDsapGetDataByURL,
         [](CLTK_API_CTX& c) { cltk::getDirectoryData(c, CLTK_DSAP_CA_CERT, "nowhere"); }},
        {"a signature without signer",
         [&](CLTK_API_CTX* c) {
             // The key is genuine and the signer's certificate is left out. The content may be
             // junk, since any bytes can be signed.
             return CLTK_CMS_SignData(c, cltk::kWithContentInfo, Input(empty), Input(a.key),
                                      Input(junk), 0, &out);
         },
         operation::kCmsSignData,
         [&](CLTK_API_CTX& c) {
             cltk::signMessage(c, cltk::kWithContentInfo, empty, a.key.view(), junk);
         }},
        {"a signature with a key that is none",
         [&](CLTK_API_CTX* c) {
             // The reverse: a genuine certificate with a key that can't be read. junk serves
             // twice, as the key and as the content, and only the first use is at fault.
             return CLTK_CMS_SignData(c, 0, Input(a.certificate), Input(junk), Input(junk), 0,
                                      &out);
         },
         operation::kCmsSignData,
         [&](CLTK_API_CTX& c) { cltk::signMessage(c, 0, a.certificate.view(), junk, junk); }},
    });
}

}  // namespace
}  // namespace test::offline

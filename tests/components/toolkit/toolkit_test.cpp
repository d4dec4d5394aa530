// The component as two threads of the agent use it: each gets its own products, and a dialog that
// waits for the user on one holds up nothing on the other.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include <QTreeWidget>

#include "components/certserver/com_qm_admin.h"
#include "components/shared/certificate_properties.h"
#include "components/toolkit/formats.h"
#include "components/toolkit/qm_toolkit.h"
#include "platform/code_page.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/page_site.h"
#include "tests/components/xmltoolkit/subscriber.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/screen_user.h"
#include "tests/support/time_bounds.h"

namespace {

using components::IQMToolkit;

class Toolkit : public testing::Test {
protected:
    int16_t status(auto method, auto... arguments) {
        int16_t result = -1;
        EXPECT_EQ((*toolkit.*method)(arguments..., &result), platform::kOk);
        return result;
    }

    std::string product() {
        std::string text;
        EXPECT_EQ(toolkit->getOutData(&text), platform::kOk);
        return text;
    }

    std::string digestOf(const std::string& data) {
        EXPECT_EQ(status(&IQMToolkit::HashData, components::kHashSha256, data), 0);
        return product();
    }

    const platform::ComPtr<IQMToolkit> toolkit =
        platform::createComponent<IQMToolkit>(platform::class_id::kToolkit);
};

TEST_F(Toolkit, EachThreadGetsTheProductOfItsOwnCall) {
    ASSERT_TRUE(toolkit);
    const std::string first = digestOf("first");
    const std::string second = digestOf("second");
    ASSERT_NE(first, second);
    const auto repeat = [&](const std::string& data, const std::string& expected) {
        for (int round = 0; round < 2000; ++round) {
            ASSERT_EQ(digestOf(data), expected);
        }
    };
    std::thread other(repeat, "second", second);
    repeat("first", first);
    other.join();
}

TEST_F(Toolkit, ADialogOnOneThreadHoldsUpNoOther) {
    ASSERT_TRUE(toolkit);
    const auto subscriber = test::plantInvoicer();
    test::ScreenUser user;
    std::string digestMeanwhile;
    user.in("104", [&](test::Screen screen) {
        std::thread([&] { digestMeanwhile = digestOf("meanwhile"); }).join();
        screen.type("1006", test::kInvoicerPassword);
        screen.ok();
    });
    EXPECT_EQ(status(&IQMToolkit::SelectCertificate, 0, components::kSelectBySubject, ""), 0);
    EXPECT_FALSE(digestMeanwhile.empty());
    EXPECT_EQ(status(&IQMToolkit::GetCertificate, 1, 0), 0);
    EXPECT_FALSE(product().empty());

    // The other thread has chosen nothing, and the reserved places are empty.
    std::thread([&] { EXPECT_EQ(status(&IQMToolkit::GetCertificate, 1, 0), 13); }).join();
    EXPECT_EQ(toolkit->reserved41(), platform::kNotImplemented);
}

// The certificate manager's set-up names the own authority's policies; the choice of a page of the
// same site names them alike, and that of any other site as before: a page cannot rename the
// certificates in another site's dialog.
TEST_F(Toolkit, NamesAPolicyAsTheManagersSetUpForTheSameSiteDoes) {
    ASSERT_TRUE(toolkit);
    const auto subscriber = test::plantInvoicer();
    std::vector<std::string> kinds;
    const auto chooseAndRead = [&](const std::string& site) {
        const platform::ForPageSite page(site);
        test::ScreenUser user;
        user.in("104", [&](test::Screen screen) {
            const auto& list = screen.control<QTreeWidget>("1005");
            kinds.push_back(list.topLevelItem(0)->text(2).toStdString());
            screen.press(Qt::Key_Escape);
        });
        EXPECT_NE(status(&IQMToolkit::SelectCertificate, 0, components::kSelectBySubject, ""), 0);
    };
    chooseAndRead("https://issuer.example");

    const auto server =
        platform::createComponent<certserver::IComQMAdmin>(platform::class_id::kCertificateServer);
    ASSERT_TRUE(server);
    const auto setUp = [&](const std::string& site, const std::string& name) {
        const platform::ForPageSite page(site);
        const std::string policies = test::PracticeAuthority().text("policy") + ":" + name + "|";
        int32_t result = -1;
        server->InitCertIssue("Quillmark", "127.0.0.1", 1, "127.0.0.1", 1, "", 0,
                              platform::fromUtf8(policies).c_str(), 11, &result);
    };
    setUp("https://issuer.example", "연습용");
    chooseAndRead("https://issuer.example");
    chooseAndRead("https://other.example");
    chooseAndRead("");
    // Another site's set-up cannot give the issuer's certificates its names.
    setUp("https://other.example", "국세청 전용");
    chooseAndRead("https://issuer.example");
    chooseAndRead("https://other.example");
    EXPECT_THAT(kinds,
                testing::ElementsAre("일반", "연습용", "일반", "일반", "일반", "국세청 전용"));
}

TEST_F(Toolkit, SignsVerifiesAndEncryptsWhatItReadsBack) {
    ASSERT_TRUE(toolkit);
    const auto subscriber = test::plantInvoicer();
    const std::string selection = subscriber.subject + "|" + test::kInvoicerPassword;
    ASSERT_EQ(status(&IQMToolkit::SelectCertificate, 0, components::kSelectSilently, selection), 0);
    ASSERT_EQ(status(&IQMToolkit::SignData, "content"), 0);
    const std::string signedData = product();
    ASSERT_EQ(status(&IQMToolkit::AddSignInSignedData, signedData), 0);
    ASSERT_EQ(status(&IQMToolkit::VerifySignedData, product(), ""), 0);
    EXPECT_EQ(product(), "content");
    ASSERT_EQ(status(&IQMToolkit::GetSignerCount), 0);
    int32_t signers = 0;
    toolkit->getOutDataNum(&signers);
    EXPECT_EQ(signers, 2);
    ASSERT_EQ(status(&IQMToolkit::GetSignerDN, 2), 0);
    EXPECT_EQ(product(), subscriber.subject);
    EXPECT_EQ(status(&IQMToolkit::GetSignerDN, 3), 107);

    ASSERT_EQ(status(&IQMToolkit::SetEncryptionAlgoAndMode, components::kCipherSeed,
                     components::kModeCfb),
              0);
    ASSERT_EQ(status(&IQMToolkit::GenerateSymmetricKey, ""), 0);
    const std::string key = product();
    ASSERT_EQ(status(&IQMToolkit::EncryptData, "a text of some length", key), 0);
    ASSERT_EQ(status(&IQMToolkit::DecryptData, product(), key), 0);
    EXPECT_EQ(product(), "a text of some length");

    EXPECT_EQ(status(&IQMToolkit::VerifySignedData, "not Base64!", ""), 106);
    EXPECT_EQ(status(&IQMToolkit::ClearMemory), 0);
    EXPECT_EQ(status(&IQMToolkit::SignData, "content"), 13);
}

// The chosen certificate's properties come from the certificate that its credential holds; the
// same certificate in another form is read from its text. Both must tell the same, before and
// after the other is described.
TEST_F(Toolkit, TheChosenCertificateIsDescribedAsItsTextIs) {
    ASSERT_TRUE(toolkit);
    const auto subscriber = test::plantInvoicer();
    const std::string selection = subscriber.subject + "|" + test::kInvoicerPassword;
    ASSERT_EQ(status(&IQMToolkit::SelectCertificate, 0, components::kSelectSilently, selection), 0);
    ASSERT_EQ(status(&IQMToolkit::GetCertificate, 1, 0), 0);
    const std::string chosen = product();
    const std::string pem =
        "-----BEGIN CERTIFICATE-----\n" + chosen + "\n-----END CERTIFICATE-----\n";
    const auto described = [&](const std::string& certificate) {
        std::vector<std::string> texts;
        for (int32_t property = 1; property <= components::kPropertyCount; ++property) {
            EXPECT_EQ(status(&IQMToolkit::GetCertificatePropertyFromID, certificate, property), 0);
            texts.push_back(product());
            if (property == components::kSerialNumberProperty) {
                int32_t serial = 0;
                toolkit->getOutDataNum(&serial);
                texts.push_back(std::to_string(serial));
            }
        }
        return texts;
    };
    const auto fromRecord = described(chosen);
    EXPECT_THAT(fromRecord, testing::Contains(subscriber.subject));
    EXPECT_EQ(described(pem), fromRecord);
    EXPECT_EQ(described(chosen), fromRecord);
}

// A command opens only the key that it uses: the key-management key stays in its file until an
// envelope is opened, and a password that does not open it fails only that.
TEST_F(Toolkit, OnlyAnEnvelopeOpensTheKeyManagementKey) {
    ASSERT_TRUE(toolkit);
    namespace kit = keystead::kit;
    auto subscriber = test::PracticeAuthority().issuePairs({{"name", "Park"}});
    const auto folder = test::home() / "home/NPKI/Quillmark/User" / subscriber.subject;
    const auto plantKey = [&](const char* name, platform::ByteView key, const char* password) {
        test::writeFile(
            folder / name,
            kit::makeKeyFile(kit::PrivateKey(key), platform::asBytes(password), kit::Cipher::Seed)
                .view());
    };
    test::writeFile(folder / "signCert.der", subscriber.sign.certificate);
    test::writeFile(folder / "kmCert.der", subscriber.km.certificate);
    plantKey("signPri.key", subscriber.sign.key, test::kInvoicerPassword);
    plantKey("kmPri.key", subscriber.km.key, "Another+secret-77");
    const auto select = [&](const std::string& password) {
        return status(&IQMToolkit::SelectCertificate, 0, components::kSelectSilently,
                      subscriber.subject + "|" + password);
    };
    ASSERT_EQ(select("Not-the-password-1"), 11);
    std::string wrongPassword;
    toolkit->GetErrorMessage(&wrongPassword);

    ASSERT_EQ(select(test::kInvoicerPassword), 0);
    ASSERT_EQ(status(&IQMToolkit::SignData, "content"), 0);
    ASSERT_EQ(
        status(&IQMToolkit::SetPeerCertificate, platform::toBase64(subscriber.km.certificate)), 0);
    ASSERT_EQ(status(&IQMToolkit::EnvelopData, "a secret"), 0);
    const std::string sealed = product();
    EXPECT_EQ(status(&IQMToolkit::DecryptEnvelopedData, sealed), 11);
    std::string text;
    toolkit->GetErrorMessage(&text);
    EXPECT_EQ(text, wrongPassword);

    plantKey("kmPri.key", subscriber.km.key, test::kInvoicerPassword);
    ASSERT_EQ(select(test::kInvoicerPassword), 0);
    ASSERT_EQ(status(&IQMToolkit::DecryptEnvelopedData, sealed), 0);
    EXPECT_EQ(product(), "a secret");
}

// Only a regular file is hashed: a pipe, as a hostile disk may hold, would hold the page's thread
// until some writer came.
TEST_F(Toolkit, HashesNothingButAFile) {
    ASSERT_TRUE(toolkit);
    const auto documents = platform::homeFolder() / "Documents";
    const auto pipe = documents / "pipe";
    std::filesystem::create_directories(documents);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto hashOf = [&](const std::filesystem::path& file) {
        return status(&IQMToolkit::HashFile, components::kHashSha256, file.c_str());
    };

    auto hashed = std::async(std::launch::async, hashOf, pipe);
    if (hashed.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "The hash waits for a writer of the pipe.";
        platform::Descriptor writer(open(pipe.c_str(), O_WRONLY | O_CLOEXEC));
    }
    EXPECT_EQ(hashed.get(), 31);
}

// A DER element with any length.
std::string derElement(char tag, const std::string& body) {
    std::string length;
    for (size_t left = body.size(); left > 0x7F || (left > 0 && !length.empty()); left >>= 8) {
        length.insert(length.begin(), static_cast<char>(left & 0xFF));
    }
    if (length.empty()) {
        length.push_back(static_cast<char>(body.size()));
    } else {
        length.insert(length.begin(), static_cast<char>(0x80 | length.size()));
    }
    return tag + length + body;
}

// A sig document: a SignedData, then the document's name, time and content.
std::string sigDocument(const std::string& signedData, const std::string& name,
                        const std::string& content) {
    return signedData + derElement(0x0C, name) + derElement(0x17, "240102030405Z") +
           derElement(0x04, content);
}

// A signer of OpenSSL's own making, "signer.pem" and "signer.key", signs with `cms -sign` and the
// options given.
std::string signedByOpenssl(const std::string& options) {
    test::openssl(
        "req -x509 -newkey rsa:2048 -nodes -subj /CN=signer -keyout signer.key -out signer.pem "
        "-addext keyUsage=digitalSignature");
    return test::openssl("cms -sign -binary -outform DER -signer signer.pem -inkey signer.key " +
                         options);
}

// A sig document's signers signed the content that its SignedData carries, where it carries one:
// another content beside it is signed by nobody.
TEST_F(Toolkit, ASigDocumentNamesNoOtherContentThanItsSignersSigned) {
    ASSERT_TRUE(toolkit);
    test::writeFile("order.txt", "pay 100");
    const std::string signedData = signedByOpenssl("-nodetach -in order.txt");
    const auto document = [&](const std::string& content) {
        return platform::toBase64(platform::asBytes(sigDocument(signedData, "order.txt", content)));
    };
    ASSERT_EQ(status(&IQMToolkit::VerifySigData, document("pay 100"), ""), 0);
    ASSERT_EQ(status(&IQMToolkit::GetSigInfo, components::kSigContent), 0);
    EXPECT_EQ(product(), "pay 100");

    EXPECT_EQ(status(&IQMToolkit::VerifySigData, document("pay 1000000"), ""), 113);
    EXPECT_NE(status(&IQMToolkit::GetSigInfo, components::kSigContent), 0);
}

// The elements that a DER element holds.
std::vector<std::string> derParts(const std::string& der) {
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(der[at]); };
    std::vector<std::string> parts;
    for (size_t at = byte(1) < 0x80 ? 2 : 2 + (byte(1) & 0x7F); at < der.size();) {
        size_t header = 2;
        size_t size = byte(at + 1);
        if (size >= 0x80) {
            header += size & 0x7F;
            size = 0;
            for (size_t i = at + 2; i < at + header; ++i) {
                size = size << 8 | byte(i);
            }
        }
        parts.push_back(der.substr(at, header + size));
        at += header + size;
    }
    return parts;
}

// Comparing the document's content anew for each signer took 15 seconds for 5,000 signers (2 MB)
// over 24 MB, and time that grew with the product of the two.
TEST_F(Toolkit, ASigDocumentOfManySignersAndALargeContentIsReadInLinearTime) {
    ASSERT_TRUE(toolkit);
    constexpr int kSigners = 5000;
    const std::string content(24 << 20, 'c');
    test::writeFile("order.txt", content);
    const std::vector<std::string> outer = derParts(signedByOpenssl("-in order.txt"));
    std::vector<std::string> fields = derParts(derParts(outer[1])[0]);
    std::string signers;
    for (int i = 0; i < kSigners; ++i) {
        signers += derParts(fields.back())[0];
    }
    fields.back() = derElement(0x31, signers);
    std::string body;
    for (const std::string& field : fields) {
        body += field;
    }
    const std::string signedData =
        derElement(0x30, outer[0] + derElement(static_cast<char>(0xA0), derElement(0x30, body)));
    const std::string document =
        platform::toBase64(platform::asBytes(sigDocument(signedData, "order.txt", content)));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(status(&IQMToolkit::VerifySigData, document, ""), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::timeBound(std::chrono::seconds(4)));
    ASSERT_EQ(status(&IQMToolkit::GetSignerCount), 0);
    int32_t count = 0;
    toolkit->getOutDataNum(&count);
    EXPECT_EQ(count, kSigners);
}

// A message that carries its content is a signature of that one: a content file beside it must be
// the same.
TEST_F(Toolkit, AContentFileIsVerifiedOnlyWithASignatureOverIt) {
    ASSERT_TRUE(toolkit);
    const auto documents = platform::homeFolder() / "Documents";
    test::writeFile(documents / "order.txt", "pay 100");
    test::writeFile(documents / "other.txt", "pay 1000000");
    signedByOpenssl("-nodetach -in " + test::quote(documents / "order.txt") + " -out " +
                    test::quote(documents / "order.p7"));
    const auto verify = [&](const char* content) {
        return status(&IQMToolkit::VerifySignedFile, (documents / "order.p7").c_str(), "",
                      (documents / content).c_str());
    };
    EXPECT_EQ(verify("order.txt"), 0);
    EXPECT_EQ(verify("other.txt"), 113);
}

// A file that a streaming writer signed, in indefinite lengths with the content in segments of
// 4 KiB, is verified and its content written out; an altered segment is a wrong signature, and a
// file cut short or with a broken segment verifies nothing.
TEST_F(Toolkit, AStreamedSignedFileOfAnotherProgramIsVerifiedAndWrittenOut) {
    ASSERT_TRUE(toolkit);
    const auto documents = platform::homeFolder() / "Documents";
    std::string content;
    for (int line = 0; content.size() < (3 << 20) + 5; ++line) {
        content += "line " + std::to_string(line) + "\n";
    }
    test::writeFile(documents / "order.txt", content);
    signedByOpenssl("-stream -nodetach -in " + test::quote(documents / "order.txt") + " -out " +
                    test::quote(documents / "order.p7"));
    const std::string streamed = test::readText(documents / "order.p7");
    ASSERT_EQ(streamed.substr(0, 2), "\x30\x80");
    const auto verify = [&](const std::string& bytes) {
        test::writeFile(documents / "given.p7", bytes);
        const int16_t result =
            status(&IQMToolkit::VerifySignedFile, (documents / "given.p7").c_str(),
                   (documents / "out.txt").c_str(), "");
        return std::pair(result, result == 0 ? test::readText(product()) : std::string());
    };
    EXPECT_EQ(verify(streamed), std::pair(int16_t{0}, content));

    std::string altered = streamed;
    altered[altered.find("line 200000")] ^= 1;
    EXPECT_EQ(verify(altered).first, 113);
    EXPECT_NE(verify(streamed.substr(0, streamed.size() - 2)).first, 0);
    std::string broken = streamed;
    broken[broken.find("line 100000") - 4] = 0x05;  // Within the header of a segment.
    EXPECT_NE(verify(broken).first, 0);

    // Other streaming writers put the certificates in a set of indefinite length too; such a file
    // is read in chunks all the same, not whole.
    const std::string certificatesAt("\0\0\0\0\0\0\xA0\x82", 8);
    const size_t ends = streamed.rfind(certificatesAt);
    ASSERT_NE(ends, std::string::npos);
    const size_t at = ends + 6;
    const size_t length =
        static_cast<uint8_t>(streamed[at + 2]) << 8 | static_cast<uint8_t>(streamed[at + 3]);
    const std::string indefinite = streamed.substr(0, at) + std::string("\xA0\x80", 2) +
                                   streamed.substr(at + 4, length) + std::string("\0\0", 2) +
                                   streamed.substr(at + 4 + length);
    test::writeFile(documents / "given.p7", indefinite);
    const auto inChunks = components::toolkit::verifySignedFile((documents / "given.p7").string());
    ASSERT_TRUE(inChunks);
    EXPECT_TRUE(inChunks->segmented);
    EXPECT_EQ(inChunks->signers.size(), 1U);
    EXPECT_EQ(verify(indefinite), std::pair(int16_t{0}, content));
}

// Whoever may write a file's folder may swap it with another, over and over, while a page's
// command reads it: no signature is then over other bytes than the output holds, and no content
// is written out as verified that its signer did not sign.
TEST_F(Toolkit, AFileSwappedWhileItIsReadGivesNoOutputOfOtherBytes) {
    ASSERT_TRUE(toolkit);
    const auto subscriber = test::plantInvoicer();
    const std::string selection = subscriber.subject + "|" + test::kInvoicerPassword;
    ASSERT_EQ(status(&IQMToolkit::SelectCertificate, 0, components::kSelectSilently, selection), 0);
    const auto documents = platform::homeFolder() / "Documents";
    const auto named = documents / "order.bin";
    const auto other = documents / "other.bin";
    const std::string signedContent(16 << 20, 'a');
    test::writeFile(named, signedContent);
    test::writeFile(other, std::string(signedContent.size(), 'b'));
    test::writeFile("order.copy", signedContent);
    const auto signature = documents / "order.p7";
    signedByOpenssl("-in order.copy -out " + test::quote(signature));
    // Sig documents of both contents, under the detached signature of the first.
    std::filesystem::create_directories(documents / "restored");
    const auto sig = documents / "order.sig";
    const auto otherSig = documents / "other.sig";
    for (const auto& [file, content] :
         {std::pair(sig, test::readText(named)), std::pair(otherSig, test::readText(other))}) {
        test::writeFile(file, sigDocument(test::readText(signature), "order.bin", content));
    }

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        while (!stop) {
            renameat2(AT_FDCWD, named.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
            renameat2(AT_FDCWD, sig.c_str(), AT_FDCWD, otherSig.c_str(), RENAME_EXCHANGE);
        }
    });
    // The file that was opened is read whole, whatever takes its name meanwhile: the signer's one
    // or the other, which verifies as signed by nobody.
    int mismatched = 0;
    std::vector<int16_t> statuses;
    for (int round = 0; round < 8; ++round) {
        statuses.push_back(
            status(&IQMToolkit::SignFile, named.c_str(), (documents / "signed.p7").c_str()));
        if (statuses.back() == 0) {
            const std::string output = product();
            mismatched += test::tryOpenssl("cms -verify -binary -noverify -inform DER -in " +
                                           test::quote(output) + " -out /dev/null")
                              .status != 0;
            std::filesystem::remove(output);
        }
        statuses.push_back(status(&IQMToolkit::VerifySignedFile, signature.c_str(),
                                  (documents / "verified.bin").c_str(), named.c_str()));
        if (statuses.back() == 0) {
            const std::string output = product();
            mismatched += test::readText(output) != signedContent;
            std::filesystem::remove(output);
        }
        statuses.push_back(
            status(&IQMToolkit::VerifySigFile, sig.c_str(), (documents / "restored").c_str()));
        if (statuses.back() == 0) {
            const std::string output = product();
            mismatched += test::readText(output) != signedContent;
            std::filesystem::remove(output);
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(mismatched, 0);
    EXPECT_THAT(statuses, testing::Each(testing::AnyOf(0, 113)));
}

// RFC 5652, 5.6: a signer who signed its attributes signed the content's type with them. The same
// signature under another eContentType is a signature of nobody's.
TEST_F(Toolkit, ASignatureHoldsOnlyForTheContentTypeThatItsSignerSigned) {
    ASSERT_TRUE(toolkit);
    test::writeFile("order.txt", "pay 100");
    // Of the same length as id-data, so that one can stand in for the other.
    const std::string typed =
        signedByOpenssl("-nodetach -econtent_type 1.2.840.113549.1.7.9 -in order.txt");
    const std::string signedType = "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x09";
    const std::string data = "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01";
    const size_t encapsulated = typed.find(signedType);
    ASSERT_NE(encapsulated, std::string::npos);
    ASSERT_NE(typed.find(signedType, encapsulated + 1), std::string::npos);
    std::string relabelled = typed;
    relabelled.replace(encapsulated, data.size(), data);
    const auto verify = [&](const std::string& message) {
        return status(&IQMToolkit::VerifySignedData, platform::toBase64(platform::asBytes(message)),
                      "");
    };
    EXPECT_EQ(verify(typed), 0);
    EXPECT_EQ(product(), "pay 100");
    EXPECT_EQ(verify(relabelled), 113);
}

// RFC 5652, 5.1: a SignerInfo that names its signer by key identifier makes the message version 3,
// also when it was there before the co-signature.
TEST_F(Toolkit, CoSignatureKeepsTheVersionThatEarlierSignersNeed) {
    ASSERT_TRUE(toolkit);
    const auto subscriber = test::plantInvoicer();
    test::writeFile("signer.der", subscriber.sign.certificate);
    test::writeFile("signer.key", subscriber.sign.key);
    test::writeFile("content", std::string_view("content"));
    const auto versionOf = [](const std::string& file) {
        const std::string printed = test::openssl("cms -cmsout -print -inform DER -in " + file);
        const std::string before = "d.signedData: \n    version: ";
        const size_t at = printed.find(before);
        return at == std::string::npos ? std::string() : printed.substr(at + before.size(), 1);
    };
    const std::string selection = subscriber.subject + "|" + test::kInvoicerPassword;
    ASSERT_EQ(status(&IQMToolkit::SelectCertificate, 0, components::kSelectSilently, selection), 0);
    for (const auto& [identifier, version] : {std::pair("-keyid", "3"), {"", "1"}}) {
        SCOPED_TRACE(identifier);
        test::openssl("x509 -inform DER -in signer.der -out signer.pem");
        test::openssl(std::string("cms -sign -binary -nodetach -noattr -nosmimecap -outform DER ") +
                      identifier +
                      " -in content -signer signer.pem -inkey signer.key -keyform DER"
                      " -out earlier");
        ASSERT_EQ(versionOf("earlier"), version);
        const std::string earlier = test::openssl("base64 -A -in earlier");
        ASSERT_EQ(status(&IQMToolkit::AddSignInSignedData, earlier), 0);
        test::writeFile("cosigned.b64", product());
        test::openssl("base64 -d -A -in cosigned.b64 -out cosigned");
        EXPECT_EQ(versionOf("cosigned"), version);
        EXPECT_EQ(test::openssl("cms -verify -noverify -inform DER -in cosigned"), "content");
    }
}

}  // namespace

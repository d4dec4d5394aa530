#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/keystead/storage/disk_faults.h"
#include "tests/keystead/storage/storage_test.h"

namespace test::storage {
namespace {

namespace fs = std::filesystem;

class Disk : public Storage {
protected:
    const Subscriber kim{"kim"};
    const std::string folder = textOf(diskFolder());
    const std::string keyPath = folder + "signPri.key";
};

TEST_F(Disk, FileFunctionsGiveTheirCodesAndTexts) {
    EXPECT_EQ(CLTK_MEDIA_DISK_ReadFile(ctx, "", &out), 1004);
    EXPECT_EQ(CLTK_MEDIA_DISK_ReadFile(ctx, "absent", &out), 2500);
    EXPECT_EQ(CLTK_MEDIA_DISK_ReadCert(ctx, "absent", &out), 2504);
    EXPECT_EQ(errorText(),
              "[CLTK_MEDIA_DISK_ReadCert] 인증서를 읽는데 실패하였습니다. (location : absent)");
    EXPECT_EQ(CLTK_MEDIA_DISK_ReadPriKey(ctx, "absent", "x", &out), 2507);
    EXPECT_EQ(CLTK_MEDIA_DISK_DeleteCert(ctx, "absent"), 2505);
    writeFile("empty", "");
    EXPECT_EQ(CLTK_MEDIA_DISK_ReadFile(ctx, "empty", &out), 2502);
    EXPECT_EQ(CLTK_MEDIA_DISK_ReadCert(ctx, "empty", &out), 0);

    const Input key(kim.sign.key);
    EXPECT_EQ(CLTK_MEDIA_DISK_WriteFile(ctx, "empty/below", key), 2501);
    EXPECT_EQ(CLTK_MEDIA_DISK_WriteCert(ctx, "empty/below", key), 2503);
    EXPECT_EQ(CLTK_MEDIA_DISK_WritePriKey(ctx, 48, "empty/below", "x", key), 2506);
    EXPECT_EQ(CLTK_MEDIA_DISK_WritePriKey(ctx, 24, "key", "x", key), 5000);
    EXPECT_EQ(CLTK_MEDIA_DISK_WritePriKey(ctx, 48, "key", "x", text("no key")), 2000);

    ASSERT_EQ(CLTK_MEDIA_DISK_WritePriKey(ctx, 32, "new\\key", "x", key), 0);
    ASSERT_EQ(CLTK_MEDIA_DISK_ReadPriKey(ctx, "NEW\\KEY", nullptr, &out), 0);
    EXPECT_EQ(out.bytes(), load("new/key"));
    EXPECT_EQ(CLTK_MEDIA_DISK_ReadPriKey(ctx, "kim-sign.der", "x", &out), 2001);
    EXPECT_EQ(CLTK_MEDIA_DISK_DeletePriKey(ctx, "y", "new/key"), 2004);
    EXPECT_EQ(CLTK_MEDIA_DISK_DeletePriKey(ctx, "x", "new/key"), 0);
    EXPECT_THAT(namesIn("new"), IsEmpty());
}

TEST_F(Disk, PairsAreSavedPrivatelyOnEitherDisk) {
    save(kim);
    wrapper.setTarget(kMediaRemovable, "E:\\");
    EXPECT_EQ(wrapper.CertPairSave(kim.sign.certificate, kim.sign.key, kPassword), 2503);
    fs::create_directories(home() / "media/E");
    save(kim);

    for (const Path& place : {diskFolder(), stickFolder()}) {
        EXPECT_THAT(namesIn(place),
                    ElementsAre("kmCert.der", "kmPri.key", "signCert.der", "signPri.key"));
        EXPECT_TRUE(isUsablePair(place, "sign"));
        EXPECT_TRUE(isUsablePair(place, "km"));
        EXPECT_FALSE(isUsablePair(place, "sign", "another"));
        EXPECT_EQ(modeOf(place / "signPri.key"), 0600u);
        EXPECT_EQ(modeOf(place), 0700u);
    }
}

TEST_F(Disk, NamesFromOutsideStayInTheirFolder) {
    const Holder hostile = makePair("hostile", "digitalSignature",
                                    "-subj '/C=KR/O=Other/CN=a\\/..\\/..\\/..\\/..\\/b'");
    ASSERT_EQ(wrapper.CertPairSave(hostile.certificate, hostile.key, kPassword), 0);
    EXPECT_THAT(namesIn(home() / "home/NPKI/etc/User"),
                ElementsAre("cn=a%2F..%2F..%2F..%2F..%2Fb,o=Other,c=KR"));

    const std::string unit = "/OU=" + std::string(60, 'u');
    const Holder lengthy = makePair("lengthy", "digitalSignature",
                                    "-subj /C=KR/O=yessign" + unit + unit + unit + unit + "/CN=a");
    EXPECT_EQ(wrapper.CertPairSave(lengthy.certificate, lengthy.key, kPassword), 2503);
    EXPECT_EQ(detail(), 9522);

    EXPECT_EQ(wrapper.WriteDiskCertPairs(folder, kPassword, 2,
                                         {objectSet({"sign", "../km"}),
                                          objectSet({kim.sign.certificate, kim.km.certificate}),
                                          objectSet({kim.sign.key, kim.km.key})}),
              9522);
    EXPECT_THAT(namesIn(diskFolder()), ElementsAre("signCert.der", "signPri.key"));
    EXPECT_THAT(namesIn(diskFolder().parent_path()), SizeIs(1));
}

TEST_F(Disk, PasswordIsCheckedAndChanged) {
    save(kim);
    const auto check = [&](const std::string& path, const char* password) {
        return wrapper.CheckPWD(path, password, "", kMediaHardDisk, 1);
    };
    const auto change = [&](const char* from, const char* to) {
        return wrapper.ChangePWD(keyPath, from, to, "", kMediaHardDisk, 1);
    };
    EXPECT_EQ(check(keyPath, kPassword), 0);
    EXPECT_EQ(check(keyPath, "wrong"), 9502);
    EXPECT_STREQ(wrapper.GetErrorInfo().detailText.data(), "9502");
    EXPECT_EQ(check(keyPath, ""), 9502);
    EXPECT_EQ(check(folder + "absent.key", kPassword), 9503);

    const ByteString before = load(diskFolder() / "signPri.key");
    EXPECT_EQ(change("wrong", "new one"), 9502);
    EXPECT_EQ(change("", ""), 9502);
    EXPECT_EQ(change(kPassword, ""), 9504);
    EXPECT_EQ(load(diskFolder() / "signPri.key"), before);
    EXPECT_EQ(change(kPassword, "new one"), 0);
    EXPECT_TRUE(isUsablePair(diskFolder(), "sign", "new one"));
    EXPECT_FALSE(isUsablePair(diskFolder(), "sign"));
}

TEST_F(Disk, LoadedPairsAreWrittenAndReadBack) {
    hold(kim);
    ASSERT_EQ(wrapper.WriteDiskCertNKeys(folder, kPassword), 0);
    EXPECT_THAT(namesIn(diskFolder()),
                ElementsAre("KmCert.der", "KmPri.key", "signCert.der", "signPri.key"));
    save(kim);
    EXPECT_THAT(namesIn(diskFolder()), SizeIs(4));

    EXPECT_EQ(wrapper.ReadDiskCertNKeys(folder, "wrong"), -1);
    EXPECT_EQ(detail(), 9502);
    ASSERT_EQ(wrapper.ReadDiskCertNKeys(folder, kPassword), 0);
    EXPECT_EQ(wrapper.signingPair().key, kim.sign.key);
    EXPECT_EQ(wrapper.kmPair().certificate, kim.km.certificate);

    CStorageWrapper::PairSets sets;
    ASSERT_EQ(wrapper.LoadCertsNKeysFromFolder(folder, kPassword, sets), 0);
    EXPECT_EQ(sets.prefixes, objectSet({"km", "sign"}));
    EXPECT_EQ(sets.keys, objectSet({kim.km.key, kim.sign.key}));
    EXPECT_EQ(wrapper.LoadCertsNKeysFromFolder(folder, "wrong", sets), 2004);

    fs::remove(diskFolder() / "KmPri.key");
    EXPECT_EQ(wrapper.LoadCertsNKeysFromFolder(folder, kPassword, sets), 0);
    EXPECT_EQ(sets.certificates, objectSet({kim.sign.certificate}));
    fs::remove(diskFolder() / "KmCert.der");
    EXPECT_EQ(wrapper.ReadDiskCertNKeys(folder, kPassword), -2);
    EXPECT_EQ(wrapper.signingPair().certificate, kim.sign.certificate);
}

TEST_F(Disk, FirstFailureDecidesAndLaterFilesAreStillWritten) {
    hold(kim);
    ASSERT_EQ(wrapper.WriteDiskCertNKeys("source", kPassword), 0);
    fs::create_directories("a/signPri.key");
    EXPECT_EQ(wrapper.WriteDiskCertNKeys("a", kPassword), 9504);
    EXPECT_EQ(detail(), 9504);
    EXPECT_THAT(namesIn("a"), ElementsAre("KmCert.der", "KmPri.key", "signPri.key"));

    fs::create_directories("b/signPri.key");
    fs::create_directories("b/KmCert.der");
    EXPECT_EQ(wrapper.CopyDiskCert("source\\", "b\\"), 2506);
    EXPECT_EQ(detail(), 9504);

    fs::create_directories("c/signCert.der");
    EXPECT_EQ(wrapper.WriteDiskCerts("c"), 9522);
    EXPECT_EQ(load("c/KmCert.der"), kim.km.certificate);
}

TEST_F(Disk, PfxFilesPassToAndFromOpenssl) {
    save(kim);
    // Sorted by their bytes, these names would pair each certificate with the other's key.
    fs::rename(diskFolder() / "signCert.der", diskFolder() / "SignCert.der");
    EXPECT_EQ(wrapper.ExportFolderToPFX(folder, "both.pfx", "wrong"), -1);
    ASSERT_EQ(wrapper.ExportFolderToPFX(folder, "both.pfx", kPassword), 0);
    const std::string pem = openssl("pkcs12 -in both.pfx -nodes -passin 'pass:correct horse'");
    for (const char* file : {"kim-sign.crt", "kim-km.crt", "kim-km.pem"}) {
        EXPECT_THAT(pem, HasSubstr(readText(file)));
    }
    EXPECT_EQ(modeOf("both.pfx"), 0600u);

    fs::create_directories(home() / "media/E");
    wrapper.setTarget(kMediaRemovable, "E:\\");
    EXPECT_EQ(wrapper.ImportPFX("both.pfx", "wrong"), 4505);
    EXPECT_EQ(toUtf8(wrapper.GetErrorInfo().message.text()),
              "PFX 비밀번호가 맞지않아 파일을 읽는데 실패했습니다.");
    EXPECT_EQ(wrapper.ImportPFXEx("both.pfx", "wrong"), -1);
    EXPECT_EQ(wrapper.ImportPFX("absent.pfx", kPassword), 2500);
    ASSERT_EQ(wrapper.ImportPFX("both.pfx", kPassword), 0);
    EXPECT_TRUE(isUsablePair(stickFolder(), "sign"));
    EXPECT_TRUE(isUsablePair(stickFolder(), "km"));

    openssl("pkcs12 -export -legacy -in kim-km.crt -inkey kim-km.pem -passout pass:theirs -out k");
    ASSERT_EQ(wrapper.ImportPFX("k", "theirs"), 0);
    EXPECT_TRUE(isUsablePair(stickFolder(), "km", "theirs"));
    // The two keys of that folder now have different passwords.
    EXPECT_EQ(wrapper.ExportFolderFilesToPFX(
                  "E:\\NPKI\\yessign\\User\\" + platform::fromUtf8(kSubject) + "\\", "half.pfx",
                  kPassword),
              9525);
    EXPECT_FALSE(fs::exists("half.pfx"));

    openssl("pkcs12 -export -legacy -nokeys -in kim-km.crt -passout pass:theirs -out keyless");
    EXPECT_EQ(wrapper.ImportPFX("keyless", "theirs"), 4501);

    wrapper.SetCertNKeys(kim.km.certificate, kim.km.key, {}, {});
    ASSERT_EQ(wrapper.ExportToPFX("one.pfx", "x"), 0);
    EXPECT_THAT(openssl("pkcs12 -in one.pfx -nodes -passin pass:x"),
                HasSubstr(readText("kim-km.pem")));
}

TEST_F(Disk, CopyTakesThePairsButNotTheCaList) {
    EXPECT_EQ(wrapper.CopyDiskCert(folder, "copy\\"), -3);
    EXPECT_EQ(user.messages.at(0).text, "해당위치에 인증서가 없습니다.");
    save(kim);
    writeFile(diskFolder() / "CaPubs", "list");
    writeFile(diskFolder() / "lone.der", "certificate");
    ASSERT_EQ(wrapper.CopyDiskCert(folder, "copy\\"), 0);
    EXPECT_THAT(namesIn("copy"),
                ElementsAre("kmCert.der", "kmPri.key", "lone.der", "signCert.der", "signPri.key"));
    EXPECT_EQ(load("copy/signPri.key"), load(diskFolder() / "signPri.key"));
}

TEST_F(Disk, CopyByNameNeverReplacesANewerCertificate) {
    writeFile("index", "");
    writeFile("serial", "01");
    writeFile("ca.cnf",
              "[ca]\ndefault_ca=d\n[d]\ndatabase=index\nserial=serial\nnew_certs_dir=.\n"
              "default_md=sha256\npolicy=p\n[p]\ncommonName=supplied\n");
    openssl("req -new -key kim-km.pem -subj /CN=old -out old.csr");
    openssl(
        "ca -batch -config ca.cnf -selfsign -keyfile kim-km.pem -in old.csr -out old.crt "
        "-startdate 20010101000000Z -enddate 20020101000000Z");
    openssl("x509 -in old.crt -outform der -out old.der");
    // "Cert" in a folder's name is not the one that becomes "Pri".
    wrapper.SetCertNKeys(load("old.der"), kim.km.key, {}, {});
    ASSERT_EQ(wrapper.WriteDiskCertNKeys("OldCerts", kPassword), 0);
    hold(kim);
    ASSERT_EQ(wrapper.WriteDiskCertNKeys("NewCerts", kPassword), 0);

    user.answers = {false, true};
    EXPECT_EQ(wrapper.CopyDiskCertByName("signCert", "OldCerts", "signCert", "NewCerts"), -1);
    EXPECT_THAT(user.messages.back().text,
                HasSubstr("보다 이전입니다.\n\r\n          선택한 인증서 유효기간 : "
                          "2001-01-01 09:00:00 - 2002-01-01 09:00:00\n\r\n"));
    EXPECT_EQ(wrapper.CopyDiskCertByName("signCert", "NewCerts", "signCert", "OldCerts"), -1);
    EXPECT_EQ(load("OldCerts/signCert.der"), load("old.der"));
    EXPECT_EQ(wrapper.CopyDiskCertByName("signCert", "NewCerts", "signCert", "OldCerts"), 0);
    EXPECT_EQ(load("OldCerts/signCert.der"), kim.sign.certificate);
    EXPECT_TRUE(isUsablePair("OldCerts", "sign"));

    EXPECT_EQ(wrapper.DeleteDiskCertByName("signCert", "OldCerts", "wrong"), 2004);
    EXPECT_EQ(wrapper.DeleteDiskCertByName("signCert", "OldCerts", kPassword), 0);
    EXPECT_FALSE(fs::exists("OldCerts"));
}

// A stranger's disk may hold anything in a certificate's place: it is measured before it is read.
TEST_F(Disk, AHugeFileInTheCertificatesPlaceIsNotReadIntoMemory) {
    const auto peakKib = [] {
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    hold(kim);
    ASSERT_EQ(wrapper.WriteDiskCertNKeys("NewCerts", kPassword), 0);
    fs::create_directories("Stick");
    writeFile("Stick/signCert.der", "");
    fs::resize_file("Stick/signCert.der", uintmax_t{3} << 29);

    user.answers = {false};
    const long before = peakKib();
    EXPECT_EQ(wrapper.CopyDiskCertByName("signCert", "NewCerts", "signCert", "Stick"), -1);
    EXPECT_LT(peakKib() - before, 64 << 10);
    EXPECT_EQ(fs::file_size("Stick/signCert.der"), uintmax_t{3} << 29);
}

TEST_F(Disk, DeletionNeedsThePasswordAndReportsWhatStays) {
    save(kim);
    writeFile(diskFolder() / "CaPubs", "list");
    writeFile(diskFolder() / "notes.txt", "mine");
    EXPECT_EQ(wrapper.DeleteDiskCert(folder, "wrong", false), -1);
    EXPECT_THAT(namesIn(diskFolder()), SizeIs(6));
    for (const auto& [ending, result, code] :
         {std::tuple{"kmPri.key", 2508, 9527}, std::tuple{"kmCert.der", 2505, 9526}}) {
        save(kim);
        const Undeletable stuck(ending);
        EXPECT_EQ(wrapper.DeleteDiskCert(folder, kPassword, false), result);
        EXPECT_EQ(detail(), code);
        EXPECT_THAT(namesIn(diskFolder()), ElementsAre(ending, "notes.txt"));
    }

    user.answers = {false, true};
    EXPECT_EQ(wrapper.DeleteDiskCert(folder, kPassword, false), -3);
    EXPECT_EQ(user.messages.back().text, "개인키 정보가 없습니다. 강제로 삭제하시겠습니까?");
    EXPECT_EQ(wrapper.DeleteDiskCert(folder, kPassword, false), 0);
    EXPECT_FALSE(fs::exists(diskFolder()));

    // An empty text must not stand for the working folder.
    EXPECT_EQ(wrapper.DeleteDiskCert("", "", true), -3);
    EXPECT_TRUE(fs::exists("kim-sign.key"));
}

// Each operation that replaces the keys of a folder, spoilt at each of its steps in turn.
class Replacement : public Disk, public testing::WithParamInterface<DiskFault::Kind> {
protected:
    static constexpr int kReported = 1;
    static constexpr int kUnreported = 2;
    static constexpr int kUndisturbed = 3;

    // In a process of its own, which a power cut may end.
    int runSpoilt(int step, const std::function<int()>& operation) {
        const pid_t child = fork();
        if (child == 0) {
            const DiskFault fault(step, GetParam());
            const int result = operation();
            _exit(result != 0 ? kReported : DiskFault::hasStruck() ? kUnreported : kUndisturbed);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // `isNew` reads the folder and checks that it is usable.
    void spoilEachStep(const std::function<int()>& operation, const std::function<bool()>& isNew) {
        constexpr int kMostSteps = 60;
        int outcome = 0;
        int step = 0;
        for (; outcome != kUndisturbed && step < kMostSteps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            fs::remove_all(diskFolder());
            fs::copy("old", diskFolder());
            outcome = runSpoilt(step, operation);
            const bool replaced = isNew();
            if (outcome != DiskFault::kPowerCutStatus) {
                EXPECT_EQ(replaced, outcome != kReported);
                EXPECT_THAT(namesIn(diskFolder()), SizeIs(4));
            }
        }
        EXPECT_EQ(outcome, kUndisturbed);
        EXPECT_GT(step, 3);
    }

    bool holds(const CStorageWrapper::Pair& pair, const Holder& holder) {
        return pair.certificate == holder.certificate && pair.key == holder.key;
    }

    CStorageWrapper reader{pathText(home())};
};

TEST_P(Replacement, LeavesEachPairOldOrNewAndReportsAFailure) {
    save(kim);
    fs::copy(diskFolder(), "old");
    const Subscriber next("next");
    hold(next);
    ASSERT_EQ(wrapper.WriteDiskCertNKeys("new", kPassword), 0);
    ASSERT_EQ(wrapper.ExportToPFX("new.pfx", kPassword), 0);
    const CStorageWrapper::PairSets sets = {objectSet({"sign", "km"}),
                                            objectSet({next.sign.certificate, next.km.certificate}),
                                            objectSet({next.sign.key, next.km.key})};

    const auto signingIsNew = [&] {
        EXPECT_EQ(reader.ReadDiskCertNKeys(folder, kPassword), 0);
        EXPECT_TRUE(holds(reader.kmPair(), kim.km) || holds(reader.kmPair(), next.km));
        const bool isNew = holds(reader.signingPair(), next.sign);
        EXPECT_TRUE(isNew || holds(reader.signingPair(), kim.sign));
        return isNew;
    };
    const auto bothAreNew = [&] { return signingIsNew() && holds(reader.kmPair(), next.km); };

    spoilEachStep([&] { return wrapper.WriteDiskCertNKeys(folder, kPassword); }, bothAreNew);
    spoilEachStep([&] { return wrapper.WriteDiskCertPairs(folder, kPassword, 2, sets); },
                  bothAreNew);
    spoilEachStep([&] { return wrapper.ImportPFX("new.pfx", kPassword); }, bothAreNew);
    spoilEachStep([&] { return wrapper.CopyDiskCert("new\\", folder); }, bothAreNew);
    spoilEachStep(
        [&] {
            user.answers = {true};
            return wrapper.CopyDiskCertByName("signCert", "new", "signCert", folder);
        },
        signingIsNew);
    spoilEachStep(
        [&] { return wrapper.ChangePWD(keyPath, kPassword, "new one", "", kMediaHardDisk, 1); },
        [&] {
            const bool isNew = isUsablePair(diskFolder(), "sign", "new one");
            EXPECT_TRUE(isNew || isUsablePair(diskFolder(), "sign"));
            return isNew;
        });
}

INSTANTIATE_TEST_SUITE_P(Disk, Replacement,
                         testing::Values(DiskFault::Kind::FullDisk, DiskFault::Kind::PowerCut));

}  // namespace
}  // namespace test::storage

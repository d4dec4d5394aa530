// Key files between the toolkit and the certificate manager, both in one process.
#include "keystead/kit/key_file.h"
#include "pkitoolkit/src/crypto/pbes.h"
#include "tests/pkitoolkit/crypto/peer.h"

namespace {

namespace kit = keystead::kit;

// Uses a new reader for each file, so no key from an earlier one can be returned by mistake.
ByteArray openWithToolkit(const kit::ByteString& file, const ByteArray& password) {
    PBES reader;
    ByteArray key;
    reader.setPassword(password);
    reader.decode(ByteArray(platform::ByteView(file)));
    reader.getPriKey(&key);
    return key;
}

TEST(ManagerKeyFile, SeedFilesPassBothWays) {
    const ByteArray key = test::opensslRsaKey();
    const ByteArray password("비밀번호 123!"_ko);
    for (const auto& [scheme, pbes2] :
         {std::pair{kAlgSeedCbc, true}, {kAlgSeedCbc, false}, {kAlgSeedCbcWithSha1, false}}) {
        PBES writer;
        writer.setPassword(password);
        writer.setPriKey(key);
        writer.setEncryptionAlgorithm(scheme);
        writer.setPBES2(pbes2);
        const kit::OpenedKeyFile opened = kit::openKeyFile(test::encoded(writer).view(), password);

        // The manager reports how the toolkit's file was protected and seals the key again in the
        // same way, so the toolkit has to open the manager's version of each scheme.
        EXPECT_EQ(
            openWithToolkit(kit::makeKeyFile(opened.key, password, opened.protection), password),
            key);
        // Also covers the manager's plain SEED choice, whatever protection the file came with.
        EXPECT_EQ(
            openWithToolkit(kit::makeKeyFile(opened.key, password, kit::Cipher::Seed), password),
            key);
    }
}

}  // namespace

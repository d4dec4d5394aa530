/*
 * Runs openssl and peer.py to make certificates and keys for tests, and turns good DER into
 * damaged variants for parser checks. The helpers hand files to each other by plain names, so a
 * command and the load after it must see the same working folder. The Toolkit methods work through
 * the fixture's ctx.
 */
#include "tests/keystead/offline/toolkit.h"

#include "keystead/cltk/util.h"

namespace test::offline {

Holder makeHolder(const std::string& name, const std::string& options) {
    writeFile("req.cnf", "[req]\ndistinguished_name=dn\n[dn]\n");
    const bool hasKey = options.find("-newkey") != std::string::npos;
    const bool hasConfig = options.find("-config") != std::string::npos;
    // The caller's options come last, and a default is added only where they name none: "-newkey
    // rsa:2048" drops the rsa:1024 default.
    openssl("req -x509 -nodes -utf8 -subj /C=KR/O=Test/CN=" + name + " -keyout " + name +
            ".pem -out " + name + ".crt " + (hasKey ? "" : "-newkey rsa:1024 ") +
            (hasConfig ? "" : "-config req.cnf ") + options);
    openssl("x509 -in " + name + ".crt -outform der -out " + name + ".der");
    openssl("pkcs8 -topk8 -nocrypt -in " + name + ".pem -outform der -out " + name + ".key");
    return {load(name + ".der"), load(name + ".key")};
}

ByteString load(const std::string& file) {
    return readText(file);
}

ByteString fromHex(std::string_view digits) {
    return ByteString(ByteView(hex(digits)));
}

Input text(std::string_view characters) {
    return Input(platform::asBytes(characters));
}

void runPeer(const std::string& arguments) {
    shell(PYTHON " -B " + quote(sourceDir() / "tests/keystead/offline/peer.py") + " " + arguments);
}

void forEachMisfit(const ByteString& good, const std::function<void(const ByteString&)>& check) {
    // Sizes 1 to 8 are tried one by one, then 45, 82 and so on, so cuts inside the header are
    // covered closely.
    for (size_t size = 1; size < good.size(); size += size < 8 ? 1 : 37) {
        check(ByteString(good.view().first(size)));
    }
    check(good + ByteString::zeros(1));
    // The first four bytes give way to a SEQUENCE header that claims 2147483647 bytes, so good
    // must hold at least four.
    check(fromHex("30 84 7fffffff") + ByteString(good.view().subspan(4)));
}

void forEachFlip(const ByteString& good, size_t step,
                 const std::function<void(const ByteString&)>& check) {
    for (size_t i = 0; i < good.size(); i += step) {
        SCOPED_TRACE("flipped byte " + std::to_string(i));
        ByteString damaged = good;
        // The flipped bit moves with the index: byte 10 is XORed with 1 << 2, which is 4.
        damaged[i] ^= static_cast<uint8_t>(1 << (i % 8));
        check(damaged);
    }
}

std::string Toolkit::errorText() {
    char buffer[2048] = {};
    CLTK_API_GetErrorMsg(ctx, sizeof buffer, buffer);
    return platform::toUtf8(buffer);
}

ByteString Toolkit::objectSet(std::initializer_list<ByteString> objects) {
    Output set;
    for (const ByteString& object : objects) {
        EXPECT_EQ(CLTK_UTIL_AddObject(ctx, Input(object), &set), 0);
    }
    return set.bytes();
}

}  // namespace test::offline

// Signing and verifying a large CMS message, from file to file, against `openssl cms`.
#include <fstream>
#include <stdexcept>

#include "bench/report.h"
#include "keystead/cltk/cms.h"
#include "platform/files.h"
#include "tests/support/command.h"
#include "tests/support/temp_home.h"

namespace {

using keystead::cltk::Input;
using keystead::cltk::Output;

platform::Bytes load(const char* file) {
    return platform::readFile(file).value();
}

// The result is checked before the file is opened, so a failed call throws and leaves an earlier
// call's file as it was.
void save(const char* file, int result, const Output& output) {
    if (result != 0) {
        throw std::runtime_error("the toolkit failed with " + std::to_string(result));
    }
    // The unnamed stream closes at the end of this statement, so the writing falls within the
    // timed call and a later step finds the whole file.
    std::ofstream(file, std::ios::binary) << platform::asText(output.view());
}

// Our side runs first and the command last, and both write the same file. After the signing
// comparison "signed" therefore holds the message from `openssl cms`, and both sides verify those
// same bytes.
void compare(const char* figure, const std::function<void()>& ours, const std::string& command) {
    const double ourTime = bench::secondsPerCall(ours);
    const double theirTime = bench::secondsPerCall([&] { test::openssl(command); });
    bench::report(figure, ourTime * 1000, "openssl cms", theirTime * 1000, "ms",
                  bench::atMost(1.5));
}

}  // namespace

int main() {
    const test::TempHome home;
    test::shell("head -c 64M /dev/urandom >data");
    test::openssl("req -x509 -nodes -newkey rsa:2048 -subj /CN=a -keyout key.pem -out cert.pem");
    test::openssl("x509 -in cert.pem -outform der -out cert.der");
    test::openssl("pkcs8 -topk8 -nocrypt -in key.pem -outform der -out key.der");

    CLTK_API_CTX ctx;
    const auto sign = [&] {
        Output message;
        // The loaded bytes are temporaries that live until the toolkit returns. Reading them here
        // counts in the time, as it does for the command.
        const int result =
            CLTK_CMS_SignData(&ctx, keystead::cltk::kWithContentInfo, Input(load("cert.der")),
                              Input(load("key.der")), Input(load("data")), 0, &message);
        save("signed", result, message);
    };
    const auto verify = [&] {
        Output content;
        int signers = 0;
        const int result = CLTK_CMS_VerifyData(&ctx, 0, Input(load("signed")), &content, &signers);
        save("content", result, content);
    };
    compare("CMS signing, 64 MiB", sign,
            "cms -sign -binary -nodetach -noattr -signer cert.pem -inkey key.pem -in data "
            "-outform der -out signed");
    // With -noverify the command skips the check of the signer's certificate, which is self-signed
    // here, but still checks the signature.
    compare("CMS verification, 64 MiB", verify,
            "cms -verify -binary -noverify -inform der -in signed -out content");
}

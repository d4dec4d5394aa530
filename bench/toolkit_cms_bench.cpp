// The toolkit's CMS classes on a large content, from file to file, against `openssl cms`. The peak
// memory of the file commands is measured where they run: through the agent's command object in
// toolkit_bench, and through the agent itself in large_file_bench.
#include <fstream>
#include <stdexcept>

#include "bench/report.h"
#include "pkitoolkit/src/pkcs/cms/enveloped_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "tests/support/command.h"
#include "tests/support/temp_home.h"

namespace {

void save(const char* file, const ByteArray& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the timed function returns.
    std::ofstream(file, std::ios::binary) << bytes.text();
}

void sign() {
    QMPKI::CMSSignedData message;
    message.setMakeContentInfoType(true);
    message.setContent("data", nullptr, true);
    // Reads the DER certificate and the PKCS#8 key that main() makes, and the password must match
    // the one given to openssl there.
    message.setSignerCertNKey("cert.der", "key.p8", "password", kSameCertAdded);
    message.setSigningTime(nullptr);
    ByteArray der;
    message.sign(&der);
    save("signed", der);
}

void verify() {
    QMPKI::CMSSignedData message;
    message.decodeFile("signed");
    // A failed verification ends the run, so its time is never reported as a result.
    if (!message.verify({}, {}, 0)) {
        throw std::runtime_error("the signature does not verify");
    }
    ByteArray content;
    message.getContent(&content);
    save("content", content);
}

void envelop() {
    CMSEnvelopedData message;
    message.setMakeContentInfoType(true);
    message.setContent("data", nullptr, true);
    message.addRecipientByCert("cert.der");
    ByteArray der;
    message.envelop(&der);
    save("enveloped", der);
}

// Both sides run in the same folder and write the same file names, ours first. What openssl wrote
// last is therefore what the next comparison finds.
void compare(const std::string& figure, void (*work)(), const std::string& command) {
    const double ours = bench::secondsPerCall(work);
    const double theirs = bench::secondsPerCall([&] { test::openssl(command); });
    bench::report(figure, ours * 1000, "openssl cms", theirs * 1000, "ms", bench::atMost(1.25));
}

}  // namespace

int main() {
    const test::TempHome home;
    // Both sides work on this one file of random bytes.
    test::shell("head -c 64M /dev/urandom >data");
    test::openssl(
        "req -x509 -nodes -newkey rsa:2048 -subj /CN=a -addext keyUsage=digitalSignature "
        "-keyout key.pem -out cert.pem");
    // The toolkit's functions read cert.der and key.p8 while the openssl commands read the PEM
    // files, but both pairs hold the same certificate and key.
    test::openssl("x509 -in cert.pem -outform der -out cert.der");
    test::openssl(
        "pkcs8 -topk8 -v1 PBE-SHA1-3DES -passout pass:password -in key.pem -outform der "
        "-out key.p8");

    compare("Toolkit CMS signing, 64 MiB", sign,
            "cms -sign -binary -nodetach -signer cert.pem -inkey key.pem -in data -outform der "
            "-out signed");
    // Must follow the signing comparison, which leaves the file "signed" behind; its last writer
    // was openssl, so both sides verify openssl's message.
    compare("Toolkit CMS verification, 64 MiB", verify,
            "cms -verify -binary -noverify -inform der -in signed -out content");
    compare("Toolkit SEED enveloping, 64 MiB", envelop,
            "cms -encrypt -binary -seed-cbc -in data -outform der -out enveloped cert.pem");
}

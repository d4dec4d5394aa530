// Checking one certificate against a long revocation list, against OpenSSL on the same bytes.
#include <openssl/bn.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/report.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/crl.h"
#include "platform/c_handle.h"
#include "platform/format.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/temp_home.h"

namespace {

constexpr int kEntries = 100'000;
constexpr int kFirstSerial = 0x10000000;
// The list is inclusive at both ends: 0x10000000 + 99,999 is 0x1001869F.
constexpr int kLastSerial = kFirstSerial + kEntries - 1;

// Of `entries` serial numbers from kFirstSerial on. Also leaves the issuer's certificate in
// "ca.der".
ByteArray makeList(int entries = kEntries) {
    std::string index;
    for (int serial = kFirstSerial; serial < kFirstSerial + entries; ++serial) {
        // Each line is one revoked entry in the tab-separated index that `openssl ca` reads. The
        // serial numbers keep eight hexadecimal digits even for a million entries, up to
        // 0x100F423F, and the index needs an even number of digits.
        index += platform::printfFormat(
            "R\t491231000000Z\t250101000000Z,keyCompromise\t%X\tunknown\t/CN=%d\n", serial, serial);
    }
    test::writeFile("index", index);
    test::writeFile("ca.cnf", "[ca]\ndefault_ca=this\n[this]\ndatabase=index\ndefault_md=sha256\n");
    // Each call makes a new key and overwrites "ca.der", so the file matches only the list made
    // last. A check of a list's signature has to run before the next call of makeList.
    test::openssl(
        "req -x509 -newkey rsa:2048 -nodes -keyout key.pem -outform DER -out ca.der -subj /CN=CA "
        "-addext keyUsage=cRLSign");
    test::openssl(
        "ca -gencrl -config ca.cnf -cert ca.der -keyfile key.pem -crldays 7 -out crl.pem");
    return ByteArray(test::openssl("crl -in crl.pem -outform DER"));
}

void require(bool condition, const char* message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}

void requireFound(bool found) {
    if (!found) {
        throw std::runtime_error("The list does not verify, or lacks its last entry");
    }
}

// Decoding the list is inside the timed call and decoding the issuer is outside it. The figure
// thus covers parsing, the signature check and one look-up of the last entry, 1001869f.
double ourSeconds(const ByteArray& der) {
    QMPKI::X509Certificate issuer;
    issuer.decodeFile("ca.der");
    const std::string serial = platform::printfFormat("%x", kLastSerial);
    return bench::secondsPerCall([&] {
        X509CRL list;
        list.decode(der);
        requireFound(list.verifySignature(&issuer) && list.isRevoked(serial.c_str(), {}, {}));
    });
}

double theirSeconds(const ByteArray& der) {
    const platform::Bytes issuerDer = test::readBytes("ca.der");
    // The d2i functions move the pointer they are given past what they read, so they get this
    // variable and issuerDer keeps its own start.
    const unsigned char* input = issuerDer.data();
    const platform::CHandle<X509, X509_free> issuer(
        d2i_X509(nullptr, &input, std::ssize(issuerDer)));
    const platform::CHandle<ASN1_INTEGER, ASN1_INTEGER_free> serial(ASN1_INTEGER_new());
    ASN1_INTEGER_set(serial.get(), kLastSerial);
    return bench::secondsPerCall([&] {
        // The previous call left the pointer at the end of the list. Without this reset the second
        // call would read past the buffer.
        input = der.data();
        const platform::CHandle<X509_CRL, X509_CRL_free> list(
            d2i_X509_CRL(nullptr, &input, der.length()));
        // The key is borrowed from the issuer and is not freed here. As the list is new in each
        // call, the sorting that OpenSSL does at a list's first look-up is part of the time.
        requireFound(list && X509_CRL_verify(list.get(), X509_get0_pubkey(issuer.get())) == 1 &&
                     X509_CRL_get0_by_serial(list.get(), nullptr, serial.get()) == 1);
    });
}

// One look-up of a serial number, given as hexadecimal text, in a list decoded once, after a first
// look-up at which each side may sort or index the list. The numbers looked up go round the list's
// second half and a number past it.
std::vector<std::string> serialsToLookUp(int entries) {
    std::vector<std::string> serials;
    for (int step = 0; step < 16; ++step) {
        // For 100,000 entries the offsets run from 50,000 in steps of 3,125 up to 96,875, all on
        // the list.
        serials.push_back(
            platform::printfFormat("%x", kFirstSerial + entries / 2 + step * entries / 32));
    }
    // The last entry has the offset entries - 1, so this number is the first one not on the list.
    // lookUpSeconds relies on its being last in the vector.
    serials.push_back(platform::printfFormat("%x", kFirstSerial + entries));
    return serials;
}

// As the toolkit's look-up, from the serial number's hexadecimal text each time.
bool theirIsRevoked(X509_CRL* list, const std::string& serial) {
    // A null pointer makes BN_hex2bn allocate the number, which the handle below then owns.
    BIGNUM* number = nullptr;
    require(BN_hex2bn(&number, serial.c_str()) > 0, "OpenSSL cannot read the serial number");
    const platform::CHandle<BIGNUM, BN_free> owned(number);
    const platform::CHandle<ASN1_INTEGER, ASN1_INTEGER_free> integer(
        BN_to_ASN1_INTEGER(number, nullptr));
    return X509_CRL_get0_by_serial(list, nullptr, integer.get()) == 1;
}

// Ours and the peer's taking turns, each on a list that it decoded once.
bench::Medians lookUpSeconds(const ByteArray& der, int entries) {
    X509CRL ours;
    ours.decode(der);
    const unsigned char* input = der.data();
    const platform::CHandle<X509_CRL, X509_CRL_free> theirs(
        d2i_X509_CRL(nullptr, &input, der.length()));
    const std::vector<std::string> serials = serialsToLookUp(entries);
    requireFound(ours.isRevoked(serials.front().c_str(), {}, {}, {}));
    requireFound(theirIsRevoked(theirs.get(), serials.front()));
    // Each side keeps its own place, because secondsPerCall chooses the number of calls by speed
    // and the two sides rarely make equally many.
    size_t ourNext = 0;
    size_t theirNext = 0;
    return bench::mediansTakingTurns(
        [&] {
            // Only the final serial number must be missing. The look-up has to give true for
            // indexes 0 to 15 and false for 16, and any other answer throws.
            const bool last = ourNext == serials.size() - 1;
            requireFound(ours.isRevoked(serials[ourNext].c_str(), {}, {}, {}) != last);
            ourNext = (ourNext + 1) % serials.size();
        },
        [&] {
            const bool last = theirNext == serials.size() - 1;
            requireFound(theirIsRevoked(theirs.get(), serials[theirNext]) != last);
            theirNext = (theirNext + 1) % serials.size();
        });
}

}  // namespace

int main() {
    const test::TempHome home;
    const ByteArray der = makeList();
    // Both functions read "ca.der", so this comparison stands before the loop, whose calls of
    // makeList replace that file.
    bench::report("Toolkit: check against a CRL of 100,000 entries", ourSeconds(der) * 1e3,
                  "X509_CRL_verify", theirSeconds(der) * 1e3, "ms", bench::atMost(1.5));
    for (const auto& [entries, name] :
         {std::pair{10'000, "10^4"}, {100'000, "10^5"}, {1'000'000, "10^6"}}) {
        // The list of 100,000 is used again, although "ca.der" now belongs to the list of 10,000.
        // That does no harm, since lookUpSeconds never checks a signature.
        const ByteArray list = entries == kEntries ? der : makeList(entries);
        const bench::Medians seconds = lookUpSeconds(list, entries);
        bench::report(platform::printfFormat("Toolkit: isRevoked in a CRL of %s entries", name),
                      seconds.ours * 1e6, "X509_CRL_get0_by_serial", seconds.theirs * 1e6, "us",
                      bench::atMost(1.5));
    }
}

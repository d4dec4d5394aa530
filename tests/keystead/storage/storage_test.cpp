/*
 * Makes the key pairs that the storage tests share and checks stored ones with the openssl
 * command, independently of the classes under test. A Subscriber joins two such pairs, which the
 * fixture either hands to the wrapper with hold() or writes to its target with save().
 */
#include "tests/keystead/storage/storage_test.h"

#include <algorithm>

#include "keystead/kit/identity.h"

namespace test::storage {

// The caller's options come last, so a second -subj among them replaces the one given here.
Holder makePair(const std::string& name, const std::string& usage, const std::string& options) {
    return makeHolder(name,
                      "-subj /C=KR/O=yessign/OU=personal/CN=홍길동 "
                      "-addext certificatePolicies=1.2.410.200005.1.1.4 -addext keyUsage=" +
                          usage + " " + options);
}

// Both pairs get the same options, so a -set_serial gives both certificates one serial.
Subscriber::Subscriber(const std::string& name, const std::string& options)
    : sign(makePair(name + "-sign", "digitalSignature,nonRepudiation", options)),
      km(makePair(name + "-km", "keyEncipherment", options)) {
    sign.key =
        kit::withIdentityRandom(kit::PrivateKey(sign.key), platform::asBytes(kRandom)).encoding();
}

bool isUsablePair(const Path& folder, const std::string& prefix, const std::string& password) {
    const auto file = [&](const char* ending) {
        return quote(platform::childIgnoringCase(folder, prefix + ending));
    };
    const auto key = tryOpenssl("pkey -inform der -pubout -in " + file("Pri.key") + " -passin " +
                                quote("pass:" + password));
    const auto certificate = tryOpenssl("x509 -inform der -noout -pubkey -in " + file("Cert.der"));
    // The status is checked first because two failed commands could both print nothing and compare
    // equal.
    return key.status == 0 && key.output == certificate.output;
}

std::vector<std::string> namesIn(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    // A directory is iterated in no specified order; sorting lets tests compare whole lists.
    std::ranges::sort(names);
    return names;
}

void Storage::hold(const Subscriber& subscriber) {
    wrapper.SetCertNKeys(subscriber.sign.certificate, subscriber.sign.key,
                         subscriber.km.certificate, subscriber.km.key);
}

void Storage::save(const Subscriber& subscriber) {
    // ASSERT_EQ leaves only this function, so a test goes on after a failed save.
    for (const Holder& pair : {subscriber.sign, subscriber.km}) {
        ASSERT_EQ(wrapper.CertPairSave(pair.certificate, pair.key, kPassword), 0);
    }
}

}  // namespace test::storage

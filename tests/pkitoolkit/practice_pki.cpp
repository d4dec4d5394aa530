/*
 * Turns the practice authority's bytes into the toolkit's objects, and holds the toolkit's trust
 * settings for the life of a test. Those settings are static, so two PracticePki objects alive at
 * once would share them.
 */
#include "tests/pkitoolkit/practice_pki.h"

#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/x509/ca_list.h"

namespace test {

Holder::Holder(const PracticeAuthority::Pair& pair) : der(pair.certificate), keyInfo(pair.key) {
    certificate.decode(der, &publicKey);
    key.decode(keyInfo);
}

QMPKI::X509Certificate certificateOf(platform::ByteView der) {
    QMPKI::X509Certificate certificate;
    certificate.decode(ByteArray(der));
    return certificate;
}

ByteArray bundleOf(std::initializer_list<platform::ByteView> certificates) {
    ByteArray contents;
    for (const platform::ByteView der : certificates) {
        contents += ByteArray(der);
    }
    // The tag 0x30, then 0x82 for a length in two octets, high one first: 1500 bytes give 30 82 05
    // DC. This form fits contents of 256 to 65535 bytes.
    const uint8_t header[] = {0x30, 0x82, static_cast<uint8_t>(contents.size() >> 8),
                              static_cast<uint8_t>(contents.size())};
    return ByteArray(header, sizeof header) + contents;
}

PracticePki::PracticePki() {
    CAList::load(bundleOf({root(), ca()}));
    PKIToolKitMain::setInitialPolicies(text("root_dn").c_str(), text("policy").c_str(), ':', '|');
}

// The base class still exists while this body runs, so text() can still be asked for the root's
// name. Settings that the constructor leaves alone are reset too, since a test may have changed
// them.
PracticePki::~PracticePki() {
    CAList::_Finalize();
    PKIToolKitMain::setInitialPolicies(text("root_dn").c_str(), "", ':', '|');
    PKIToolKitMain::setAllowAnyPolcies(false);
    PKIToolKitMain::setARLValidation(true);
    PKIToolKitMain::setCacheDir("");
}

}  // namespace test

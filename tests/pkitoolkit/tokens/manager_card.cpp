/*
 * Wraps the certificate manager's C interface so that tests can write and read pairs on the
 * practice card. The constructor opens a context in a temporary folder and loads the card library,
 * the other methods use that context with the practice card's PIN, and the destructor undoes both
 * steps in reverse.
 */
#include "tests/pkitoolkit/tokens/manager_card.h"

#include <stdexcept>

#include "keystead/cltk/binstr.h"
#include "keystead/cltk/context.h"
#include "keystead/cltk/media/card.h"
#include "keystead/cltk/media/media.h"
#include "tests/support/practice_card.h"
#include "tests/support/temp_home.h"

namespace test {
namespace {

using keystead::cltk::Input;
using keystead::cltk::Output;

// The SEED cipher of the manager's key protection.
constexpr int kSeed = 48;

platform::Bytes bytesOf(const Output& output) {
    return {output.view().begin(), output.view().end()};
}

}  // namespace

// Defined here to keep the folder type out of the header. The destructor must stay in this file
// too, because unique_ptr needs the complete type to delete it.
struct ManagerCard::Home {
    TempFolder folder;
};

ManagerCard::ManagerCard() : home_(std::make_unique<Home>()) {
    if (CLTK_API_Init(&ctx_, home_->folder.path().c_str()) != 0 ||
        CLTK_MEDIA_Load(ctx_, keystead::cltk::kCardLibraryName, 0) != 0) {
        throw std::runtime_error("the card storage library does not load");
    }
}

ManagerCard::~ManagerCard() {
    // The library goes before the context it was loaded into. The folder is a member, so it
    // outlives both calls.
    CLTK_MEDIA_Unload(ctx_);
    CLTK_API_Final(&ctx_);
}

int ManagerCard::write(int kind, platform::ByteView certificate, platform::ByteView key,
                       const char* password) {
    // A nonzero code ends the call here, and the key is then not written.
    if (const int result =
            CLTK_MEDIA_CARD_WriteCert(ctx_, kind, PracticeCard::kPin, Input(certificate))) {
        return result;
    }
    return CLTK_MEDIA_CARD_WritePriKey(ctx_, kind, kSeed, PracticeCard::kPin, password, Input(key));
}

int ManagerCard::readCertificate(int kind, platform::Bytes* out) {
    Output certificate;
    const int result = CLTK_MEDIA_CARD_ReadCert(ctx_, kind, PracticeCard::kPin, &certificate);
    *out = bytesOf(certificate);
    return result;
}

int ManagerCard::readKey(int kind, const char* password, platform::Bytes* out) {
    Output key;
    const int result = CLTK_MEDIA_CARD_ReadPriKey(ctx_, kind, PracticeCard::kPin, password, &key);
    *out = bytesOf(key);
    return result;
}

}  // namespace test

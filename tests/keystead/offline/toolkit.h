// A context for tests of the client toolkit API, and certificates made by the openssl command.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "keystead/cltk/context.h"
#include "platform/code_page.h"
#include "tests/support/command.h"
#include "tests/support/files.h"
#include "tests/support/locations.h"
#include "tests/support/temp_home.h"

namespace keystead::kit {
inline void PrintTo(const ByteString& bytes, std::ostream* out) {
    *out << platform::toHex(bytes);
}
}  // namespace keystead::kit

namespace test::offline {

using keystead::ByteString;
using keystead::ByteView;
using keystead::cltk::Input;
using keystead::cltk::Output;
using testing::HasSubstr;
using testing::StartsWith;

// Also lies in the test's home as <name>.crt and <name>.pem (PEM), and <name>.der and <name>.key.
struct Holder {
    ByteString certificate;
    ByteString key;
};

// A self-signed certificate; `options` go to `openssl req` and may replace its subject and key.
Holder makeHolder(const std::string& name, const std::string& options = "");
ByteString load(const std::string& file);
ByteString fromHex(std::string_view digits);
Input text(std::string_view characters);
// Runs a command of peer.py.
void runPeer(const std::string& arguments);

// Calls `check` with truncations of `good`, with a byte too many, and with a length beyond the end.
void forEachMisfit(const ByteString& good, const std::function<void(const ByteString&)>& check);
// Calls `check` with one bit flipped in every `step`-th byte.
void forEachFlip(const ByteString& good, size_t step,
                 const std::function<void(const ByteString&)>& check);

class Toolkit : public testing::Test {
protected:
    Toolkit() { CLTK_API_Init(&ctx, home().c_str()); }
    ~Toolkit() override { CLTK_API_Final(&ctx); }

    // The stored text as UTF-8.
    std::string errorText();
    ByteString objectSet(std::initializer_list<ByteString> objects);

    CLTK_API_CTX* ctx = nullptr;
    Output out;
};

}  // namespace test::offline

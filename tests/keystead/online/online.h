// A context that is set up for a practice authority of the test's own.
#pragma once

#include "keystead/cltk/validation.h"
#include "tests/keystead/offline/toolkit.h"
#include "tests/support/practice_authority.h"

namespace test::online {

using namespace offline;
using platform::Bytes;
using Arguments = PracticeAuthority::Arguments;

class Online : public Toolkit {
protected:
    Online();

    // For the one call that is to meet a silent peer, lest a slow machine look like one.
    int impatiently(const std::function<int()>& call);

    void trust(ByteView root);
    int verify(ByteView certificate, int mode = 7, const std::string& policies = "",
               int type = CLTK_CERT_SIGN);
    Bytes issue(const Arguments& arguments = {}) { return authority.issue(arguments).certificate; }
    Bytes addCa(const std::string& label, const std::string& subject, Arguments arguments = {});

    // The steps that the authority has served since the last call, joined by blanks.
    std::string stepsServed();
    // The trace log, which is then emptied.
    static std::string takeTrace();

    PracticeAuthority authority;
};

// A loopback port on which nothing listens.
inline constexpr int kClosedPort = 1;

}  // namespace test::online

/*
 * Ties a test's context to its practice authority: the constructor writes the client configuration
 * and points the context at it, and the methods then make calls on that context or fetch what the
 * authority and the log recorded.
 */
#include "tests/keystead/online/online.h"

namespace test::online {

Online::Online() {
    authority.writeClientConfiguration(home());
    CLTK_API_SetConfFile(ctx, (home() / "VUZEvaroziV30.conf").c_str());
}

// The context is not told of the change, so this relies on the call reading the file again. The
// default configuration is put back for later calls.
int Online::impatiently(const std::function<int()>& call) {
    authority.writeClientConfiguration(home(), 3);
    const int result = call();
    authority.writeClientConfiguration(home());
    return result;
}

void Online::trust(ByteView root) {
    // A failed ASSERT leaves only this method; the test itself goes on.
    ASSERT_EQ(CLTK_CERT_AddTrustedCert(ctx, Input(root)), 0);
}

int Online::verify(ByteView certificate, int mode, const std::string& policies, int type) {
    // CLTK_CERT_Verify takes no mode, so the mode is set on the context first.
    CLTK_CERT_SetVerifyEnv1(ctx, 0, mode, 0, nullptr);
    return CLTK_CERT_Verify(ctx, Input(certificate), type, policies.c_str(), 0, nullptr, nullptr);
}

Bytes Online::addCa(const std::string& label, const std::string& subject, Arguments arguments) {
    arguments.insert(arguments.end(), {{"label", label}, {"subject", subject}, {"bits", 1024}});
    return bytesOf(authority.call("add_ca", arguments));
}

std::string Online::stepsServed() {
    std::string steps;
    for (const auto& request : authority.call("take_requests")) {
        steps += (steps.empty() ? "" : " ") + request["step"].asString();
    }
    return steps;
}

std::string Online::takeTrace() {
    std::string trace = readText("zevra_log.txt");
    std::filesystem::remove("zevra_log.txt");
    return trace;
}

}  // namespace test::online

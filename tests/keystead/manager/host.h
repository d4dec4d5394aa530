// The exports as a host calls them, with UTF-8 texts on the test's side.
#pragma once

#include <string>

#include "keystead/keystead.h"
#include "platform/code_page.h"
#include "tests/support/practice_authority.h"

namespace test {

// An input that lives to the end of the call.
class In {
public:
    // Converts the text once and keeps the result. The pointer that the conversion operator gives
    // is good only while this object lives, so an In belongs in the argument list itself, not
    // behind a stored pointer.
    explicit In(std::string_view utf8) : text_(platform::fromUtf8(utf8)) {}
    operator const keystead::ByteString*() const { return &text_; }

private:
    keystead::ByteString text_;
};

inline std::string utf8Of(const keystead::cltk::Output& output) {
    return platform::toUtf8(platform::asText(output.view()));
}

// The defaults let a test write Reply{-1} for a code with an empty text; equality needs both to
// match.
struct Reply {
    int code = 0;
    std::string text = {};

    friend bool operator==(const Reply&, const Reply&) = default;
    friend std::ostream& operator<<(std::ostream& stream, const Reply& reply) {
        return stream << reply.code << " \"" << reply.text << '"';
    }
};

// For an export whose last argument is its only output.
template <class Export, class... Inputs>
Reply call(Export function, const Inputs&... inputs) {
    keystead::cltk::Output output;
    const int code = function(inputs..., &output);
    return {code, utf8Of(output)};
}

struct Certified {
    Reply reply;
    std::string subject;
    std::string validity;
    std::string medium;
    std::string path;
    std::string pin;
    std::string driver;
};

// For QM_CertIssue and QM_CertUpdate.
template <class Export, class... Inputs>
Certified certify(Export function, const Inputs&... inputs) {
    // The exports fill seven outputs in a fixed order: 0 to 5 are subject, validity, medium, path,
    // PIN and driver, and 6 is the message, which joins the code in reply.
    keystead::cltk::Output out[7];
    const int code =
        function(inputs..., &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6]);
    return {{code, utf8Of(out[6])}, utf8Of(out[0]), utf8Of(out[1]), utf8Of(out[2]),
            utf8Of(out[3]),         utf8Of(out[4]), utf8Of(out[5])};
}

inline constexpr const char* kPassword = "Correct-horse-42";
inline constexpr const char* kSubject = "cn=홍길동,ou=personal,o=Quillmark,c=KR";
// Nothing listens there.
inline constexpr int kClosedPort = 1;

inline std::filesystem::path programFolder() {
    return home() / "home/.local/share/zevra/Quillmark";
}

// Another base gives the same layout elsewhere, such as on the removable medium.
inline std::filesystem::path subjectFolder(const std::filesystem::path& base = home() / "home") {
    return base / "NPKI/Quillmark/User" / kSubject;
}

// The client's configuration is written before the export is called. A test closes a channel by
// giving kClosedPort for it: with a closed TCP port and an open HTTP port, only HTTP is left.
// Returns the export's own code, 0 on success.
inline int initialise(PracticeAuthority& ca, int tcpPort, int httpPort) {
    constexpr int kOneRootWithSha256 = 11;
    ca.writeClientConfiguration(programFolder());
    return QM_InitIssueManagement(In("Quillmark"), In(ca.host()), tcpPort, In(ca.host()), httpPort,
                                  In(ca.encryptionCertificateUrl()), 0,
                                  In(ca.text("policy") + ":연습용|"), kOneRootWithSha256);
}

}  // namespace test

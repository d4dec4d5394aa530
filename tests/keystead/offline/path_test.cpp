// Paths made by the openssl command, validated through the flat functions with the CA list that the
// caller hands over and no revocation check.
#include <algorithm>
#include <map>
#include <vector>

#include "keystead/cltk/validation.h"
#include "keystead/kit/lists.h"
#include "tests/keystead/offline/toolkit.h"

namespace test::offline {
namespace {

namespace kit = keystead::kit;

constexpr const char* kCa =
    "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";

class Paths : public Toolkit {
protected:
    Paths() { writeFile("VUZEvaroziV30.conf", ""); }

    // A certificate kept as `name`, its subject's common name unless `subject` (as `openssl -subj`
    // takes it) is given, under the
    // certificate kept as `issuer`, or self-signed when that is the name itself. The extensions are
    // lines of an OpenSSL configuration file; `key` and `issuerKey` name keys made on first use.
    ByteString make(const std::string& name, const std::string& issuer,
                    const std::string& extensions, const std::string& key = "key",
                    const std::string& issuerKey = "key", const std::string& subject = "") {
        makeKey(key);
        makeKey(issuerKey);
        writeFile(name + ".cnf", "[x]\n" + extensions);
        const std::string signer = name == issuer ? "-key " + issuerKey + ".pem"
                                                  : "-CA " + issuer + ".crt -CAkey " + issuerKey +
                                                        ".pem -force_pubkey " + key + ".pub";
        openssl("x509 -new -subj " + (subject.empty() ? "/CN=" + name : subject) + " " + signer +
                " -extfile " + name + ".cnf -extensions x -days 30 -set_serial " +
                std::to_string(++serial_) + " -out " + name + ".crt");
        openssl("x509 -in " + name + ".crt -outform der -out " + name + ".der");
        return load(name + ".der");
    }

    // A fresh context each time, since trusted roots cannot be taken back.
    int verify(const ByteString& target, const std::vector<ByteString>& cas,
               const std::vector<ByteString>& trusted, int scope = 0x11) {
        CLTK_API_Final(&ctx);
        CLTK_API_Init(&ctx, home().c_str());
        CLTK_API_SetConfFile(ctx, "VUZEvaroziV30.conf");
        CLTK_CERT_SetVerifyEnv1(ctx, scope, 0, 0, nullptr);
        for (const ByteString& root : trusted) {
            EXPECT_EQ(CLTK_CERT_AddTrustedCert(ctx, Input(root)), 0);
        }
        std::vector<kit::Certificate> list;
        for (const ByteString& ca : cas) {
            list.emplace_back(ca);
        }
        CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(list)));
        return CLTK_CERT_Verify(ctx, Input(target), 0, "", 0, nullptr, nullptr);
    }

private:
    void makeKey(const std::string& key) {
        if (keys_.emplace(key, true).second) {
            openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + key + ".pem");
            openssl("pkey -in " + key + ".pem -pubout -out " + key + ".pub");
        }
    }

    int serial_ = 0;
    std::map<std::string, bool> keys_;
};

// RFC 5280, 4.2.1.10. A wildcard stands for any name of one label more; a name or a DNS subtree
// that cannot be parsed (one with a leading period among them) is inside no subtree.
TEST_F(Paths, NamesOutsideTheirCasConstraintsOrUnreadableFailTheNameConstraints) {
    const ByteString root = make("Root", "Root", kCa);
    const struct {
        const char* constraints;
        const char* names;
        int code;
        const char* subject = "";
    } cases[] = {
        {"excluded;DNS:bar.example.com", "DNS:*.example.com", 1521},
        {"excluded;DNS:example.com", "DNS:*.example.com", 1521},
        {"excluded;DNS:foo.bar.example.com", "DNS:*.example.com", 0},
        {"permitted;DNS:example.com", "DNS:*.example.com", 0},
        {"permitted;DNS:bar.example.com", "DNS:*.example.com", 1521},
        {"permitted;DNS:example.com", "DNS:WWW.Example.COM", 0},
        {"permitted;DNS:example.com", "DNS:.example.com", 1521},
        {"permitted;DNS:example.com", "DNS:foo..example.com", 1521},
        {"permitted;DNS:example.com", "DNS:foo.*.example.com", 1521},
        {"permitted;DNS:.example.com", "DNS:foo.example.com", 1521},
        {"excluded;DNS:.example.com", "DNS:foo.example.org", 1521},
        {"permitted;DNS:example.com", "email:kim@example.org", 0},
        {"permitted;email:example.com", "email:kim@example.com", 0},
        {"permitted;email:example.com", "email:invalid@address@example.com", 1521},
        {"permitted;email:.example.com", "email:kim@mail.example.com", 0},
        {"permitted;email:.example.com", "email:kim@example.com", 1521},
        {"excluded;email:kim@example.com", "email:lee@example.com", 0},
        {"excluded;email:kim@example.com", "email:kim@example.com", 1521},
        // Case, a trailing period, a label of an international name, a host and a domain of
        // mailboxes, a mailbox in the subject, addresses.
        {"excluded;DNS:Example.COM", "DNS:www.example.com", 1521},
        {"excluded;DNS:example.com", "DNS:www.example.com.", 1521},
        {"excluded;DNS:example.com.", "DNS:www.example.com", 1521},
        {"excluded;DNS:xn--bcher-kva.example", "DNS:*.XN--BCHER-KVA.example", 1521},
        {"permitted;DNS:xn--bcher-kva.example", "DNS:www.xn--bcher-kva.example", 0},
        {"excluded;email:example.com", "email:kim@EXAMPLE.com", 1521},
        {"excluded;email:example.com", "email:kim@mail.example.com", 0},
        {"excluded;email:.example.com", "email:kim@example.com", 0},
        {"excluded;email:example.com", "DNS:example.org", 1521,
         "/CN=Leaf/emailAddress=kim@example.com"},
        {"permitted;email:example.com", "DNS:example.org", 1521,
         "/CN=Leaf/emailAddress=kim@@example.com"},
        {"permitted;IP:192.168.0.0/255.255.0.0", "IP:192.168.1.1", 0},
        {"permitted;IP:192.168.0.0/255.255.0.0", "IP:10.0.0.1", 1521},
    };
    for (const auto& [constraints, names, code, subject] : cases) {
        const ByteString ca =
            make("Bound", "Root", std::string(kCa) + "nameConstraints=critical," + constraints);
        const ByteString leaf =
            make("Leaf", "Bound", std::string("subjectAltName=") + names, "key", "key", subject);
        EXPECT_EQ(verify(leaf, {root, ca}, {root}), code) << constraints << " " << names;
    }

    // Only a CA certificate may carry the extension; the strict scope keeps its own verdict.
    const ByteString ca = make("Ca", "Root", kCa);
    const ByteString constraining =
        make("Leaf", "Ca", "nameConstraints=critical,permitted;DNS:example.com");
    EXPECT_EQ(verify(constraining, {root, ca}, {root}), 1521);
    EXPECT_THAT(errorText(), HasSubstr("이름 제한 검증을 실패하였습니다."));
    EXPECT_EQ(verify(constraining, {root, ca}, {root}, 0x31), 1517);
}

// Two CAs of one name and key, one of them constrained; a second root, also cross-signed by the
// first; a trusted CA that is not self-signed; a third CA of that name and key, trusted, that may
// not sign certificates. Every order of the CA list and of the trusted certificates gives the same
// verdict: the first path that passes, else the failure of the path that got furthest, and of two
// that got as far, the one that the builder tries first.
TEST_F(Paths, EveryOrderOfTheCertificatesGivesTheSameVerdict) {
    const ByteString r1 = make("R1", "R1", kCa, "r1", "r1");
    const ByteString r2 = make("R2", "R2", kCa, "r2", "r2");
    const ByteString cross = make("R2x", "R1", kCa, "r2", "r1", "/CN=R2");
    const ByteString ca = make("I", "R2", kCa, "i", "r2");
    const ByteString bound =
        make("MidA", "I", std::string(kCa) + "nameConstraints=critical,excluded;DNS:example.com",
             "mid", "i", "/CN=Mid");
    const ByteString free = make("MidB", "I", kCa, "mid", "i", "/CN=Mid");
    const ByteString unfit =
        make("MidC", "I", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,cRLSign\n", "mid",
             "i", "/CN=Mid");
    const ByteString other = make("Other", "Other", kCa, "other", "other");
    const ByteString leaf =
        make("Leaf", "MidB", "subjectAltName=DNS:www.example.com", "leaf", "mid");
    const struct {
        std::vector<ByteString> cas;
        std::vector<ByteString> trusted;
        int code;
    } cases[] = {
        {{r2, cross, ca, bound, free}, {r1}, 0},
        {{r2, cross, ca, bound, free}, {ca}, 0},
        {{free}, {ca}, 0},
        {{r2, cross, ca, bound, free}, {other, r2}, 0},
        {{r2, cross, ca, bound}, {r1}, 1521},
        {{r2, cross, ca, bound}, {other, ca}, 1521},
        {{r2, ca, free}, {r1}, 1511},
        {{r2, cross, ca, bound, free}, {other}, 1511},
        {{cross, bound, free}, {r1}, 1506},
        {{r2, cross, ca, bound, unfit}, {r1, unfit}, 1519},
    };
    const auto byBytes = [](const ByteString& a, const ByteString& b) {
        return std::ranges::lexicographical_compare(a.view(), b.view());
    };
    for (auto [cas, trusted, code] : cases) {
        std::ranges::sort(cas, byBytes);
        std::ranges::sort(trusted, byBytes);
        do {
            do {
                ASSERT_EQ(verify(leaf, cas, trusted), code) << errorText();
            } while (std::ranges::next_permutation(trusted, byBytes).found);
        } while (std::ranges::next_permutation(cas, byBytes).found);
    }
}

// A CA certified anew by a trusted root, and first, with the same key, under a root that is not
// trusted and has more certificates than the search keeps paths: the paths to that root, which
// come first, do not hide the trusted one.
TEST_F(Paths, PathsToUntrustedRootsDoNotHideATrustedOne) {
    const ByteString root = make("R", "R", kCa, "r", "r");
    const ByteString trusted =
        make("Ia", "R", std::string(kCa) + "nsComment=certified by the trusted root\n", "i", "r",
             "/CN=I");
    std::vector<ByteString> cas = {root, trusted};
    for (int twin = 0; twin < 9; ++twin) {
        const std::string name = "X" + std::to_string(twin);
        cas.push_back(make(name, name, kCa, "x", "x", "/CN=X"));
    }
    cas.push_back(make("Ib", "X0", kCa, "i", "x", "/CN=I"));
    const ByteString leaf = make("Leaf", "Ib", "", "leaf", "i");
    EXPECT_EQ(verify(leaf, cas, {root}), 0) << errorText();
    EXPECT_EQ(verify(leaf, {cas.begin() + 2, cas.end()}, {root}), 1511) << errorText();
}

// Breaches of RFC 5280's profile that cannot make a wrong path valid are accepted: a root whose
// basicConstraints is not critical, no key identifiers, an empty subject whose subjectAltName is
// not critical, keyCertSign in a certificate that is no CA. Such a certificate still issues
// nothing.
TEST_F(Paths, ProfileFaultsThatCannotMisleadAreAccepted) {
    const std::string noIdentifiers = "subjectKeyIdentifier=none\nauthorityKeyIdentifier=none\n";
    const ByteString root = make("Root", "Root", "basicConstraints=CA:TRUE\n" + noIdentifiers);
    const ByteString ca = make("Ca", "Root", kCa + noIdentifiers);
    const std::pair<std::string, std::string> leaves[] = {
        {"basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyCertSign\n", ""},
        {"subjectAltName=DNS:www.example.com\n", "/"},
        {noIdentifiers, ""},
    };
    for (const auto& [extensions, subject] : leaves) {
        const ByteString leaf = make("Leaf", "Ca", extensions, "leaf", "key", subject);
        EXPECT_EQ(verify(leaf, {root, ca}, {root}), 0) << extensions << errorText();
    }
    const ByteString signer =
        make("Signer", "Ca", "keyUsage=digitalSignature,keyCertSign\n", "leaf");
    const ByteString below = make("Below", "Signer", "", "key", "leaf");
    EXPECT_EQ(verify(below, {root, ca, signer}, {root}), 1520);
}

}  // namespace
}  // namespace test::offline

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

    // A certificate kept as `name`, its subject's common name unless `subject` is given, under the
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
        openssl("x509 -new -subj /CN=" + (subject.empty() ? name : subject) + " " + signer +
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
    };
    for (const auto& [constraints, names, code] : cases) {
        const ByteString ca =
            make("Bound", "Root", std::string(kCa) + "nameConstraints=critical," + constraints);
        const ByteString leaf = make("Leaf", "Bound", std::string("subjectAltName=") + names);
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

}  // namespace
}  // namespace test::offline

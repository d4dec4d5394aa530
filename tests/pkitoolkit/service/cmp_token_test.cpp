// The CMP client's three flows over both transports, with keys in memory and on a SoftHSM2 token,
// and what a failed update leaves on the token.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs11/cryptoki_util.h"
#include "pkitoolkit/src/service/cmp/cmp_client.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/x509/extensions/key_identifiers.h"
#include "tests/pkitoolkit/service/service_test.h"
#include "tests/pkitoolkit/tokens/soft_login.h"
#include "tests/support/soft_token.h"

namespace {

using test::derOf;
using test::failsWith;
using test::publicKeyOfCertificate;
using test::publicKeyOfKeyFile;

// A certificate without a subject key identifier records a test failure and gives an empty array,
// so the calling test runs on to its next check instead of stopping here.
ByteArray idOf(const QMPKI::X509Certificate& certificate) {
    ByteArray id;
    const auto* keyId = certificate.getSubjectKeyID();
    EXPECT_NE(keyId, nullptr);
    if (keyId != nullptr) {
        keyId->getSubjectKeyIdentifier(&id);
    }
    return id;
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Decides whether a flow hands its private keys back encrypted under a password or leaves them on
// the token under labels.
enum class KeyPlace { Memory, Token };

// One parameter of CmpFlows: the transport and the key place are independent, so two values of
// each give four runs.
struct Road {
    CMP_PROTOCOL protocol;
    KeyPlace place;
};

// Gives each test a token, an authority and the helpers that read the token back by label. The
// checks rest on the label form "KIND=ID", where ID is the certificate's key identifier in
// upper-case hex, so objects of one pair are found by their common ending.
class CmpOnToken : public testing::Test {
protected:
    // The body runs after all members are built, so the authority's folder already exists when its
    // encryption certificate is read. issueCert and updateCert both take that certificate.
    CmpOnToken() { encryption.decodeFile((pki.folder() / "encryption.der").c_str()); }

    // Not part of the constructor, since the in-memory runs of CmpFlows use the same fixture and
    // never log in to the token.
    void openToken() { test::logInToSoftToken(util); }

    // The two transports take the address in different shapes: TCP gets a URL without a port and
    // the number from port(), while HTTP gets "host:port" here and 0 from port(). Both helpers
    // must therefore be called with the same protocol.
    QString url(CMP_PROTOCOL protocol = CMP_PROTOCOL_TCP) const {
        return protocol == CMP_PROTOCOL_TCP ? QString("http://%1/cmp").arg(pki.host())
                                            : QString("%1:%2").arg(pki.host()).arg(pki.httpPort());
    }
    int port(CMP_PROTOCOL protocol = CMP_PROTOCOL_TCP) const {
        return protocol == CMP_PROTOCOL_TCP ? pki.tcpPort() : 0;
    }

    void logIn() { test::logInToCmpService(pki); }

    // The client works through the fixture's own util, so openToken() has to log that util in
    // before a request is made.
    void onToken(CMP& client) {
        client.setSecureTokenUtil(&util);
        client.setSecureToken(true);
    }

    // Each call makes a fresh enrolment, so one test can issue several times. The password is
    // empty because the signing key stays on the token. If issueCert throws, the caller's client
    // can still be asked for the certificates it received.
    void issueOnToken(CMP& client) {
        const auto enrolment = pki.enrol();
        client.setCMPProtocol(CMP_PROTOCOL_TCP);
        onToken(client);
        client.issueCert(url(), port(), &encryption, text(enrolment.reference),
                         text(enrolment.code), text(enrolment.idn), "");
    }

    // An update on the token of what `first` was issued.
    void updateOnToken(CMP& update, const CMP& first) {
        update.setCMPProtocol(CMP_PROTOCOL_TCP);
        onToken(update);
        // The new client knows nothing of the first one: it gets the old certificates, and the
        // identifiers under which the token holds their keys. Both certificates of the first
        // client must be present, as they are dereferenced here.
        update.setOldSignCert(first.getSignCert());
        update.setOldKmCert(first.getKmCert());
        update.setOldCertCKAIDInSecureToken(idOf(*first.getSignCert()), idOf(*first.getKmCert()));
        update.updateCert(url(), port(), &encryption, "");
    }

    // The labels of the token's objects that carry the identifier.
    static std::set<std::string> objectsOf(const ByteArray& id,
                                           const std::vector<std::string>& labels) {
        // The equals sign anchors the match to the whole identifier. For the identifier 0A the
        // suffix is "=0A", which fits "SIGN_CERT=0A" but not "SIGN_CERT=FF0A".
        const std::string suffix = "=" + platform::toHex(id.view(), platform::LetterCase::Upper);
        // A set makes two readings comparable whatever order the token lists its objects in; equal
        // labels count once.
        std::set<std::string> found;
        for (const std::string& label : labels) {
            if (label.ends_with(suffix)) {
                found.insert(label);
            }
        }
        return found;
    }
    // Reads the token anew on each call. Where several questions must be answered about one
    // moment, take the labels once and use the static overload.
    std::set<std::string> objectsOf(const ByteArray& id) const {
        return objectsOf(id, token.labels());
    }

    // Private keys on the token without a certificate of the same identifier.
    int uncertifiedKeys() const {
        // Both the keys and the certificates are looked up in this one reading, so the count
        // describes a single state of the token.
        const auto labels = token.labels();
        return static_cast<int>(std::count_if(labels.begin(), labels.end(), [&](const auto& label) {
            // Only signing keys are counted; a key labelled "KM_PRI_KEY=" is passed over even when
            // it has no certificate.
            if (!label.starts_with("SIGN_PRI_KEY=")) {
                return false;
            }
            // The identifier is carried over to the certificate's label: "SIGN_PRI_KEY=0A" leads
            // to "SIGN_CERT=0A", and the key counts when no such label exists.
            const std::string certificate = "SIGN_CERT=" + label.substr(label.find('=') + 1);
            return std::find(labels.begin(), labels.end(), certificate) == labels.end();
        }));
    }

    // Asks the authority and not the client, so a client that merely believes it has sent its
    // confirmation does not pass.
    bool confirmed(const QMPKI::X509Certificate& certificate) {
        return pki.call("is_confirmed", {{"certificate", test::toJson(derOf(certificate).view())}})
            .asBool();
    }

    // Members are built in this order and destroyed in reverse, so the token is there before the
    // util that works on it and goes after it.
    test::SoftToken token;
    CryptokiUtil util;
    test::PracticePki pki;
    QMPKI::X509Certificate encryption;
};

// Runs one test body over every road. The helpers hide where the keys are, so the body branches
// only where the client's interface itself differs between memory and token.
class CmpFlows : public CmpOnToken, public testing::WithParamInterface<Road> {
protected:
    bool inMemory() const { return GetParam().place == KeyPlace::Memory; }

    // Has to be called on each new client before its request, since no setting passes from one CMP
    // object to the next.
    void prepare(CMP& client) {
        client.setCMPProtocol(GetParam().protocol);
        if (!inMemory()) {
            onToken(client);
        }
    }

    // In memory this password encrypts the returned keys, and the later steps must give the same
    // one to open them. On the token there is no key to encrypt, so a null string is passed.
    QString password() const { return inMemory() ? QString(test::kPassword) : QString(); }

    // The private key of the certificate is where the flow put it.
    void expectKeyOf(const QMPKI::X509Certificate& certificate, const ByteArray* encryptedKey,
                     const char* prefix) {
        // In memory the encrypted key is opened and its public half compared with the
        // certificate's. On the token the key pointer is ignored and may be null; there the exact
        // label, such as "SIGN_PRI_KEY=" and the identifier, has to exist.
        if (inMemory()) {
            // A fatal failure leaves only this helper; the calling test goes on with its next
            // line.
            ASSERT_NE(encryptedKey, nullptr);
            EXPECT_EQ(publicKeyOfKeyFile(*encryptedKey), publicKeyOfCertificate(certificate));
            return;
        }
        const std::string id =
            platform::toHex(idOf(certificate).view(), platform::LetterCase::Upper);
        EXPECT_EQ(objectsOf(idOf(certificate)).count(prefix + id), 1U)
            << testing::PrintToString(token.labels());
    }
};

// Each step uses a new client that receives only the certificates and keys of the step before, so
// what one step returns or leaves on the token must be enough for the next.
TEST_P(CmpFlows, IssueUpdateAndRevocationSucceed) {
    const CMP_PROTOCOL protocol = GetParam().protocol;
    if (!inMemory()) {
        openToken();
    }
    // Only the HTTP road needs a session with the service before its first request; the TCP road
    // goes straight to the authority's port.
    if (protocol == CMP_PROTOCOL_HTTP) {
        logIn();
    }

    const auto enrolment = pki.enrol();
    CMP first;
    prepare(first);
    first.issueCert(url(protocol), port(protocol), &encryption, text(enrolment.reference),
                    text(enrolment.code), text(enrolment.idn), password());
    ASSERT_NE(first.getSignCert(), nullptr);
    ASSERT_NE(first.getKmCert(), nullptr);
    EXPECT_TRUE(confirmed(*first.getSignCert()));
    EXPECT_TRUE(confirmed(*first.getKmCert()));
    // Both sides are booleans, so one line covers both places: the signing key is returned in
    // memory and is null when it stays on the token.
    EXPECT_EQ(first.getSignPrivateKey() == nullptr, !inMemory());
    expectKeyOf(*first.getSignCert(), first.getSignEncPrivateKey(), "SIGN_PRI_KEY=");
    expectKeyOf(*first.getKmCert(), first.getKmEncPrivateKey(), "KM_PRI_KEY=");

    CMP update;
    prepare(update);
    update.setOldSignCert(first.getSignCert());
    update.setOldKmCert(first.getKmCert());
    if (inMemory()) {
        update.setOldSignPrivateKey(first.getSignEncPrivateKey(), test::kPassword);
        update.setOldKmPrivateKey(first.getKmEncPrivateKey(), test::kPassword);
    } else {
        update.setOldCertCKAIDInSecureToken(idOf(*first.getSignCert()), idOf(*first.getKmCert()));
    }
    update.updateCert(url(protocol), port(protocol), &encryption, password());
    ASSERT_NE(update.getSignCert(), nullptr);
    ASSERT_NE(update.getKmCert(), nullptr);
    // A different serial number shows that the update brought a new certificate and did not hand
    // the old one back.
    EXPECT_STRNE(update.getSignCert()->getSerialNumber(), first.getSignCert()->getSerialNumber());
    EXPECT_TRUE(confirmed(*update.getSignCert()));
    expectKeyOf(*update.getSignCert(), update.getSignEncPrivateKey(), "SIGN_PRI_KEY=");
    expectKeyOf(*update.getKmCert(), update.getKmEncPrivateKey(), "KM_PRI_KEY=");
    // After a confirmed update nothing with the old identifiers may remain on the token, neither
    // keys nor certificates.
    if (!inMemory()) {
        EXPECT_TRUE(objectsOf(idOf(*first.getSignCert())).empty());
        EXPECT_TRUE(objectsOf(idOf(*first.getKmCert())).empty());
    }

    CMP revocation;
    prepare(revocation);
    revocation.setSignCert(update.getSignCert());
    revocation.setKmCert(update.getKmCert());
    if (inMemory()) {
        revocation.setSignPrivateKey(update.getSignEncPrivateKey(), test::kPassword);
    } else {
        // The second identifier is empty because the signing key alone serves for a revocation;
        // the in-memory branch likewise sets no other key.
        revocation.setCKAIDInSecureToken(idOf(*update.getSignCert()), ByteArray());
    }
    revocation.revokeCert(url(protocol), port(protocol), PKIXCMP_REASON_KEY_COMPROMISE);
    // The request names two certificates and both must be revoked. The first signing certificate
    // stays good, which shows that neither the update nor this revocation touches it.
    EXPECT_EQ(pki.status(derOf(*update.getSignCert()).view()), "revoked");
    EXPECT_EQ(pki.status(derOf(*update.getKmCert()).view()), "revoked");
    EXPECT_EQ(pki.status(derOf(*first.getSignCert()).view()), "good");
}

INSTANTIATE_TEST_SUITE_P(Roads, CmpFlows,
                         testing::Values(Road{CMP_PROTOCOL_TCP, KeyPlace::Memory},
                                         Road{CMP_PROTOCOL_HTTP, KeyPlace::Memory},
                                         Road{CMP_PROTOCOL_TCP, KeyPlace::Token},
                                         Road{CMP_PROTOCOL_HTTP, KeyPlace::Token}),
                         [](const testing::TestParamInfo<Road>& info) {
                             // Gives readable names such as TcpMemory or HttpToken. GoogleTest
                             // accepts only letters, digits and underscores here, and each name
                             // must be unique.
                             return std::string(info.param.protocol == CMP_PROTOCOL_TCP ? "Tcp"
                                                                                        : "Http") +
                                    (info.param.place == KeyPlace::Memory ? "Memory" : "Token");
                         });

TEST_F(CmpOnToken, IssuesWithTheSigningKeyOnTheTokenAndRevokesWithIt) {
    openToken();
    CMP client;
    issueOnToken(client);

    ASSERT_NE(client.getSignCert(), nullptr);
    ASSERT_NE(client.getKmCert(), nullptr);
    EXPECT_EQ(client.getSignPrivateKey(), nullptr);
    // Even with the token in use the client still holds the second private key in memory; only the
    // signing key is withheld.
    EXPECT_NE(client.getKmPrivateKey(), nullptr);
    const auto signObjects = objectsOf(idOf(*client.getSignCert()));
    // A complete signing pair leaves four labels with its identifier. The later tests use the same
    // number to recognise a whole pair.
    EXPECT_EQ(signObjects.size(), 4U) << testing::PrintToString(signObjects);
    EXPECT_FALSE(objectsOf(idOf(*client.getKmCert())).empty());

    CMP revocation;
    revocation.setCMPProtocol(CMP_PROTOCOL_TCP);
    onToken(revocation);
    // Only the signing certificate is named, so only its status is checked afterwards.
    revocation.setSignCert(client.getSignCert());
    revocation.setCKAIDInSecureToken(idOf(*client.getSignCert()), ByteArray());
    revocation.revokeCert(url(), port(), PKIXCMP_REASON_KEY_COMPROMISE);
    EXPECT_EQ(pki.status(derOf(*client.getSignCert()).view()), "revoked");
}

// At issue the certified key is not compared with the token's. Both certificates hold the same
// foreign key, so the second finds its identifier taken; the token's own key stays uncertified.
TEST_F(CmpOnToken, ACertificateOfAnotherKeyIsStoredAsItCame) {
    openToken();
    // The fault is spent on one exchange: the second issue further down succeeds without a reset.
    pki.misbehave("ir", "wrong-key");
    CMP client;
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(4535, "같은 ID의 인증서가 이미 존재합니다.",
                                               [&] { issueOnToken(client); }));
    ASSERT_NE(client.getSignCert(), nullptr);
    // The single object is the certificate itself; no key on the token carries the identifier of
    // the foreign key.
    EXPECT_EQ(objectsOf(idOf(*client.getSignCert())).size(), 1U);
    EXPECT_EQ(uncertifiedKeys(), 1);

    // The confirmation is signed with the token's new key, which the new certificate does not
    // hold: the authority refuses it, and the old objects stay.
    CMP first;
    issueOnToken(first);
    ASSERT_NE(first.getKmCert(), nullptr);
    // The baseline is taken before the fault is set, so any label added or removed by the failed
    // update shows as a difference.
    const auto oldSign = objectsOf(idOf(*first.getSignCert()));
    const auto oldKm = objectsOf(idOf(*first.getKmCert()));
    pki.misbehave("kur", "wrong-key");
    CMP update;
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(4517, "a signature does not verify",
                                               [&] { updateOnToken(update, first); }));
    EXPECT_EQ(objectsOf(idOf(*first.getSignCert())), oldSign);
    EXPECT_EQ(objectsOf(idOf(*first.getKmCert())), oldKm);
}

// Nor does an authority that takes the confirmation unchecked make the update remove the old
// objects: a certificate of another key is no successor.
TEST_F(CmpOnToken, AnUpdateToACertificateOfAnotherKeyKeepsTheOldObjects) {
    openToken();
    CMP first;
    issueOnToken(first);
    ASSERT_NE(first.getKmCert(), nullptr);
    const auto oldSign = objectsOf(idOf(*first.getSignCert()));
    const auto oldKm = objectsOf(idOf(*first.getKmCert()));
    pki.misbehave("kur", "wrong-key");
    // Two faults on different steps stand together. With the confirmation accepted, the failure
    // can no longer come from the authority, and the client's own comparison of the keys gives
    // code 4537.
    pki.misbehave("conf", "blind");
    CMP update;
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(
        4537, "kup 메시지의 사용자 인증서가 요청한 키의 인증서가 아닙니다.",
        [&] { updateOnToken(update, first); }));
    EXPECT_EQ(objectsOf(idOf(*first.getSignCert())), oldSign);
    EXPECT_EQ(objectsOf(idOf(*first.getKmCert())), oldKm);
}

// Until the new certificates are confirmed, the old objects stay whole, and their key still serves.
TEST_F(CmpOnToken, AFailedUpdateLeavesTheOldObjectsWhole) {
    openToken();
    pki.call("set_environment", {{"alg_info", 1024}});
    CMP first;
    issueOnToken(first);
    ASSERT_NE(first.getSignCert(), nullptr);
    ASSERT_NE(first.getKmCert(), nullptr);
    const auto oldSign = objectsOf(idOf(*first.getSignCert()));
    const auto oldKm = objectsOf(idOf(*first.getKmCert()));
    ASSERT_EQ(oldSign.size(), 4U) << testing::PrintToString(oldSign);
    ASSERT_FALSE(oldKm.empty());

    // The rows follow the order of the exchange. Faults up to the certificate response give 4512
    // or 4541, faults of the confirmation give 4517, and the authority's own words are passed on
    // when it refuses.
    const struct {
        const char* step;
        const char* fault;
        int code;
        const char* text;
        bool keyMade;  // Whether a new pair was made on the token before the failure.
    } cases[] = {
        {"genm", "impostor", 4512, "genp 메시지의 프로텍션 검증에 실패하였습니다.", false},
        {"kur", "bad-protection", 4512, "kup 메시지의 프로텍션 검증에 실패하였습니다.", true},
        {"kur", "error", 4512, "refused for practice", true},
        {"kur", "cut", 4541, "response 수신에 실패하였습니다.", true},
        {"conf", "error", 4517, "refused for practice", true},
        {"conf", "close", 4517, "response 크기가 0 입니다.", true},
        {"conf", "cut", 4517, "response 수신에 실패하였습니다.", true},
    };
    // A running total, since the pairs left by failed updates pile up. Six of the seven rows make
    // a pair, so after the loop it stands six above this start.
    int uncertified = uncertifiedKeys();
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.step) + " " + each.fault);
        pki.misbehave(each.step, each.fault);
        CMP refused;
        EXPECT_TRUE(failsWith<QMPKI::CMPException>(each.code, each.text,
                                                   [&] { updateOnToken(refused, first); }));
        EXPECT_EQ(objectsOf(idOf(*first.getSignCert())), oldSign);
        EXPECT_EQ(objectsOf(idOf(*first.getKmCert())), oldKm);
        // The new pair is left behind: the authority may have certified it.
        uncertified += each.keyMade ? 1 : 0;
        // This holds for the conf rows as well: a certificate that was received but not confirmed
        // is not left beside its key on the token.
        EXPECT_EQ(uncertifiedKeys(), uncertified);
    }

    CMP update;
    // The same first client is used after seven failures, with no fault pending. Success shows
    // that the old key can still sign a request.
    updateOnToken(update, first);
    ASSERT_NE(update.getSignCert(), nullptr);
    EXPECT_TRUE(objectsOf(idOf(*first.getSignCert())).empty());
    EXPECT_TRUE(objectsOf(idOf(*first.getKmCert())).empty());
    EXPECT_EQ(objectsOf(idOf(*update.getSignCert())).size(), 4U);
    EXPECT_FALSE(objectsOf(idOf(*update.getKmCert())).empty());
}

// Whichever write fails, each pair is either the old one whole or the new one whole.
TEST_F(CmpOnToken, NoFailedWriteLosesAPair) {
    openToken();
    pki.call("set_environment", {{"alg_info", 1024}});
    bool updated = false;
    int writes = 0;
    // Each round lets one more write through before the fault. The loop ends with the first update
    // that finishes before its fault is reached; the limit of 40 stops it if that never happens.
    for (; writes < 40 && !updated; ++writes) {
        SCOPED_TRACE(writes);
        // Every round issues a new pair, because the failed update before it may already have
        // replaced one of the two old ones.
        CMP first;
        issueOnToken(first);
        ASSERT_NE(first.getKmCert(), nullptr);
        const auto before = token.labels();
        const auto oldSign = objectsOf(idOf(*first.getSignCert()), before);
        const auto oldKm = objectsOf(idOf(*first.getKmCert()), before);

        // Set only after the issue, so that the count covers the writes of the update alone.
        token.failWriteAfter(writes);
        CMP update;
        try {
            updateOnToken(update, first);
            // A write that failed unseen does not end the search.
            updated = token.hasPendingFailure();
        } catch (const QMPKI::CMPException& failure) {
            // An exception counts only if the planned fault was really hit; one from any other
            // cause leaves the fault pending and fails here.
            EXPECT_FALSE(token.hasPendingFailure()) << failure.what();
        }
        // The rules must be cleared before the next round, or a fault still pending would strike
        // its issue.
        token.setRules("");
        const auto labels = token.labels();
        // The old pair is compared label by label. The new one has another identifier, so only its
        // number of objects can be compared, and a client without a new certificate can pass only
        // by the old pair.
        const auto whole = [&](const QMPKI::X509Certificate* fresh, const auto& old,
                               const QMPKI::X509Certificate& oldCertificate) {
            const bool oldWhole = objectsOf(idOf(oldCertificate), labels) == old;
            const bool newWhole =
                fresh != nullptr && objectsOf(idOf(*fresh), labels).size() == old.size();
            return oldWhole || newWhole;
        };
        // The two pairs are judged apart: one may already be new while the other is still old.
        EXPECT_TRUE(whole(update.getSignCert(), oldSign, *first.getSignCert()))
            << testing::PrintToString(labels);
        EXPECT_TRUE(whole(update.getKmCert(), oldKm, *first.getKmCert()))
            << testing::PrintToString(labels);
    }
    // The update writes to the token, so its first attempts fail.
    EXPECT_TRUE(updated);
    // The increment also runs after the successful round. If five writes were needed, rounds 0 to
    // 4 would fail, round 5 succeed and the count end at 6; a count of 1 would mean that no fault
    // had ever struck.
    EXPECT_GT(writes, 1);
}

}  // namespace

/*
 * Runs the client's issue, update and revoke flows against a practice authority, and checks both
 * the client's results and what the authority itself records. The fixture holds the authority and
 * an encryption certificate; its issue() gives the tests a first pair of certificates, which later
 * serves to sign an update or a revocation. Failure tests tell the authority beforehand at which
 * step and how to misbehave, then compare the code and text of the exception. A fresh CMP object
 * goes with nearly every attempt, so that the state of one flow does not reach the next.
 */
#include "pkitoolkit/src/service/cmp/cmp_client.h"

#include <memory>

#include "pkitoolkit/src/util/qt_text.h"
#include "tests/pkitoolkit/service/service_test.h"

namespace {

using test::derOf;
using test::failsWith;
using test::publicKeyOfCertificate;
using test::publicKeyOfKeyFile;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The server misbehaves at `step` in the way `fault` names; the flow fails with `code` and `text`.
struct Refusal {
    // Null in a row that needs no fault at the server; such a row must be caught before
    // misbehave() is called with it.
    const char* step;
    const char* fault;
    int code;
    const char* text;
};

class CmpClient : public testing::Test {
protected:
    CmpClient() { encryption.decodeFile((pki.folder() / "encryption.der").c_str()); }

    // The two protocols take their address differently: TCP gets a URL and the port as a separate
    // argument, while HTTP gets host and port in one string without a scheme, and 0 as the port
    // argument.
    QString tcpUrl() const { return QString("http://%1/cmp").arg(pki.host()); }
    QString httpUrl() const { return QString("%1:%2").arg(pki.host()).arg(pki.httpPort()); }

    // Needed before a flow over HTTP, whose service refuses a client that has not logged in. The
    // flows over TCP run without it.
    void logIn() { test::logInToCmpService(pki); }

    // Over TCP, both certificates.
    void issue(CMP& client) {
        // A new enrolment for every call, so that loops can issue again and again without using a
        // reference number twice.
        const auto enrolment = pki.enrol();
        client.setCMPProtocol(CMP_PROTOCOL_TCP);
        client.issueCert(tcpUrl(), pki.tcpPort(), &encryption, text(enrolment.reference),
                         text(enrolment.code), text(enrolment.idn), test::kPassword);
    }

    // Asks the authority, not the client, so it shows that the confirmation arrived and was
    // accepted at the other end.
    bool confirmed(const QMPKI::X509Certificate& certificate) {
        return pki.call("is_confirmed", {{"certificate", test::toJson(derOf(certificate).view())}})
            .asBool();
    }

    test::PracticePki pki;
    QMPKI::X509Certificate encryption;
};

TEST_F(CmpClient, IssuesBothCertificatesWithKeysInMemory) {
    CMP client;
    issue(client);

    // These two are assertions because the lines below dereference both pointers.
    ASSERT_NE(client.getSignCert(), nullptr);
    ASSERT_NE(client.getKmCert(), nullptr);
    EXPECT_EQ(client.getGenCert(), CMP_GEN_BOTH);
    EXPECT_EQ(client.getAlgInfo(), 2048);
    int critical = 0;
    // The index is the bit number of the X.509 key usage: 0 is digitalSignature, 2 is
    // keyEncipherment. Two certificates handed out in the wrong order would fail here.
    EXPECT_TRUE(client.getSignCert()->getKeyUsage(&critical)[0]);
    EXPECT_TRUE(client.getKmCert()->getKeyUsage(&critical)[2]);
    // Opens the key that the client made and encrypted, and compares its public half with the
    // certified one, so a key stored beside the wrong certificate is noticed.
    EXPECT_EQ(publicKeyOfKeyFile(*client.getSignEncPrivateKey()),
              publicKeyOfCertificate(*client.getSignCert()));
    EXPECT_EQ(publicKeyOfKeyFile(*client.getKmEncPrivateKey()),
              publicKeyOfCertificate(*client.getKmCert()));
    EXPECT_TRUE(confirmed(*client.getSignCert()));
    EXPECT_FALSE(client.getCAPubs().isEmpty());
    EXPECT_EQ(derOf(*client.getCaCert()), ByteArray(pki.ca()));
    // The client leaves these messages under relative names, so they are looked for in the working
    // directory.
    for (const char* file : {"issue_genm.ber", "issue_genp.ber", "issue_ir.ber", "issue_ip.ber",
                             "issue_certconf.ber"}) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

// Signed by the old key over HTTP, after a login; then the new certificates are revoked.
TEST_F(CmpClient, UpdatesOverHttpAndRevokes) {
    CMP first;
    issue(first);

    logIn();
    CMP update;
    // The update is signed with the pair from the first issuance, so no reference number or code
    // is passed to updateCert.
    test::renewsPairsOf(update, first, CMP_PROTOCOL_HTTP);
    update.updateCert(httpUrl(), 0, &encryption, test::kPassword);

    ASSERT_NE(update.getSignCert(), nullptr);
    ASSERT_NE(update.getKmCert(), nullptr);
    // Compares the characters of the two serial numbers, not their addresses. A new serial shows
    // that the update did not just return the old certificate.
    EXPECT_STRNE(update.getSignCert()->getSerialNumber(), first.getSignCert()->getSerialNumber());
    EXPECT_EQ(publicKeyOfKeyFile(*update.getSignEncPrivateKey()),
              publicKeyOfCertificate(*update.getSignCert()));
    EXPECT_TRUE(confirmed(*update.getSignCert()));
    // An update does not revoke what it replaces: the old certificate stays good here, and still
    // is at the end of the test.
    EXPECT_EQ(pki.status(derOf(*first.getSignCert()).view()), "good");

    CMP revocation;
    revocation.setCMPProtocol(CMP_PROTOCOL_TCP);
    revocation.setSignCert(update.getSignCert());
    revocation.setKmCert(update.getKmCert());
    // The key is still encrypted under the password given to updateCert, so the same password has
    // to come with it.
    revocation.setSignPrivateKey(update.getSignEncPrivateKey(), test::kPassword);
    // One call covers both certificates set above, as the two status checks below show.
    revocation.revokeCert(tcpUrl(), pki.tcpPort(), PKIXCMP_REASON_KEY_COMPROMISE);
    EXPECT_EQ(pki.status(derOf(*update.getSignCert()).view()), "revoked");
    EXPECT_EQ(pki.status(derOf(*update.getKmCert()).view()), "revoked");
    EXPECT_EQ(pki.status(derOf(*first.getSignCert()).view()), "good");
}

// A forged or refused answer is never a success.
TEST_F(CmpClient, ForgedAndRefusedAnswersFailTheFlow) {
    // The code tells the stage. In these rows 4512 means a genp or ip that arrived and was turned
    // down, 4514 an ip that could not be received, and 4517 a failure at the confirmation, whether
    // refused or cut off.
    const Refusal cases[] = {
        {"genm", "impostor", 4512, "genp 메시지의 프로텍션 검증에 실패하였습니다."},
        {"genm", "bad-protection", 4512, "genp 메시지의 프로텍션 검증에 실패하였습니다."},
        {"genm", "garbage", 4512, "서버로부터 받은 메시지가 CMP 메시지가 아닙니다."},
        // A frame of another type holds a text; its flag octet is not read.
        {"genm", "refuse", 4512, "서버로부터 받은 메시지가 CMP 메시지가 아닙니다."},
        {"ir", "bad-protection", 4512, "ip 메시지의 프로텍션 검증에 실패하였습니다."},
        {"ir", "impostor", 4512, "ip 메시지의 프로텍션 검증에 실패하였습니다."},
        {"ir", "unprotected", 4512, "ProtectionAlg 필드가 없습니다."},
        {"ir", "reject-last", 4512, "ip 메시지에서 사용자 인증서를 가져오는데 실패하였습니다."},
        {"ir", "reject", 4512, "ip 메시지에서 사용자 인증서를 가져오는데 실패하였습니다."},
        {"ir", "error", 4512, "refused for practice"},
        {"conf", "error", 4517, "refused for practice"},
        // Within the short time-out.
        {"ir", "stall", 4514, "response 수신에 실패하였습니다."},
        {"ir", "huge", 4514, "response 수신에 실패하였습니다."},
        {"conf", "cut", 4517, "response 수신에 실패하였습니다."},
    };
    // Set before the loop, since the stalling rows would otherwise hold the test for the whole
    // default time-out.
    test::shortenTimeout();
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.step) + " " + each.fault);
        // A fault at ir or conf shows only if the genm before it goes well, so the genm faults of
        // the first rows must not outlast their own row.
        pki.misbehave(each.step, each.fault);
        CMP client;
        EXPECT_TRUE(failsWith<QMPKI::CMPException>(each.code, each.text, [&] { issue(client); }));
        // Only a confirmed exchange hands out certificates; before it, a failed check leaves none.
        if (std::string_view(each.step) == "ir") {
            EXPECT_EQ(client.getSignCert(), nullptr);
            EXPECT_EQ(client.getKmCert(), nullptr);
            EXPECT_EQ(client.getCAPubs().length(), 0U);
        }
    }
}

TEST_F(CmpClient, AForgedOrRefusedUpdateFails) {
    CMP first;
    // One issuance serves all rows: a failed update leaves the old pair fit for the next attempt.
    // As first outlives the loop, the pointers passed to each update stay valid.
    issue(first);
    const Refusal cases[] = {
        {"genm", "impostor", 4512, "genp 메시지의 프로텍션 검증에 실패하였습니다."},
        {"kur", "bad-protection", 4512, "kup 메시지의 프로텍션 검증에 실패하였습니다."},
        {"kur", "error", 4512, "refused for practice"},
        {"kur", "reject", 4512, "kup 메시지에서 사용자 인증서를 가져오는데 실패하였습니다."},
        {"kur", "unprotected", 4512, "ProtectionAlg 필드가 없습니다."},
        {"conf", "error", 4517, "refused for practice"},
        {nullptr, nullptr, 4540, "genCert(사용자 개인키 생성 종류) 정보가 필요합니다."},
    };
    for (const auto& each : cases) {
        // The last row has no fault to name, and a null pointer cannot be made into a trace text,
        // so it gets a name of its own.
        SCOPED_TRACE(each.fault != nullptr ? each.fault : "gen_cert km");
        if (each.step != nullptr) {
            pki.misbehave(each.step, each.fault);
        } else {
            // Nothing in this test sets gen_cert back, so this row has to stay last; a row after
            // it would meet the same setting. The authority behaves correctly here, and the update
            // stops at a choice it cannot work with.
            pki.call("set_environment", {{"gen_cert", "km"}});
        }
        CMP update;
        update.setCMPProtocol(CMP_PROTOCOL_TCP);
        update.setOldSignCert(first.getSignCert());
        update.setOldKmCert(first.getKmCert());
        update.setOldSignPrivateKey(first.getSignEncPrivateKey(), test::kPassword);
        EXPECT_TRUE(failsWith<QMPKI::CMPException>(each.code, each.text, [&] {
            update.updateCert(tcpUrl(), pki.tcpPort(), &encryption, test::kPassword);
        }));
    }
}

// The genp's free text says which certificates to ask for.
TEST_F(CmpClient, FollowsTheParametersOfTheGenp) {
    const struct {
        const char* key;
        Json::Value value;
        int code;
        const char* text;
    } cases[] = {
        {"gen_cert", "km", 4513, "certReqMessages 생성에 실패하였습니다."},
        {"color", "red", 4512, "freetext 값이 잘못되었습니다."},
        {"gen_cert", "none", 4512, "freetext의 gen_cert 값이 잘못되었습니다."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.key);
        // The first row differs from the other two: "km" is a value that can be read, so the flow
        // gets as far as building its requests and fails there with 4513. An unknown name or value
        // is turned down while the text is read, with 4512.
        pki.call("set_environment", {{each.key, each.value}});
        CMP client;
        EXPECT_TRUE(failsWith<QMPKI::CMPException>(each.code, each.text, [&] { issue(client); }));
        // Takes this row's setting back. If color stayed, the later rows and the issuance after
        // the loop would fail on it.
        pki.call("set_environment", {{each.key, Json::Value()}, {"gen_cert", "both"}});
    }

    // With "sign" the km side stays null in both certificate and key. The size 1024 differs from
    // the 2048 of the first test, which shows that it comes from the authority.
    pki.call("set_environment", {{"gen_cert", "sign"}, {"alg_info", 1024}});
    CMP client;
    issue(client);
    EXPECT_NE(client.getSignCert(), nullptr);
    EXPECT_EQ(client.getKmCert(), nullptr);
    EXPECT_EQ(client.getKmPublicKey(), nullptr);
    EXPECT_EQ(client.getAlgInfo(), 1024);
}

// Its serial does not fit the 32 bits of the message, and another certificate's must not go.
TEST_F(CmpClient, RefusesToRevokeACertificateWithALongSerial) {
    const test::Holder holder(pki.PracticeAuthority::issue({{"long_serial", true}}));
    // The holder's key is an unencrypted PrivateKeyInfo, while the client wants a key file that
    // opens with a password.
    const ByteArray key = test::keyFileOf(holder.keyInfo.view());
    CMP revocation;
    revocation.setCMPProtocol(CMP_PROTOCOL_TCP);
    revocation.setSignCert(&holder.certificate);
    revocation.setSignPrivateKey(&key, test::kPassword);
    // The text speaks of 31 bits because the top bit of a signed 32-bit number is its sign:
    // 0x7fffffff is the largest serial that can go.
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(4545, "31비트", [&] {
        revocation.revokeCert(tcpUrl(), pki.tcpPort(), PKIXCMP_REASON_KEY_COMPROMISE);
    }));
}

TEST_F(CmpClient, ARejectedRevocationIsNoSuccess) {
    CMP first;
    issue(first);
    // Set after the issuance, which has to succeed so that there is something to revoke.
    pki.misbehave("rr", "reject");
    CMP revocation;
    revocation.setCMPProtocol(CMP_PROTOCOL_TCP);
    revocation.setSignCert(first.getSignCert());
    revocation.setSignPrivateKey(first.getSignEncPrivateKey(), test::kPassword);
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(4512, "rejected for practice", [&] {
        revocation.revokeCert(tcpUrl(), pki.tcpPort(), PKIXCMP_REASON_SUPERSEDED);
    }));
    // The exception alone would not show what the authority did; its own record must still say
    // good.
    EXPECT_EQ(pki.status(derOf(*first.getSignCert()).view()), "good");
}

// The client does not compare the certified key with its own: that is the caller's to check.
TEST_F(CmpClient, TakesACertificateOfAnotherKeyAsItCame) {
    pki.misbehave("ir", "wrong-key");
    CMP client;
    // Must not throw: the certificate arrives with correct protection, and only its key is a
    // different one.
    issue(client);
    ASSERT_NE(client.getSignCert(), nullptr);
    EXPECT_NE(publicKeyOfKeyFile(*client.getSignEncPrivateKey()),
              publicKeyOfCertificate(*client.getSignCert()));
}

TEST_F(CmpClient, RefusesWhatItCannotDoBeforeSendingAnything) {
    // One enrolment for the whole test. The refused calls below use its reference number and code,
    // and the last issuance proves that none of them used it up.
    const auto enrolment = pki.enrol();
    CMP client;
    // No protocol has been set yet either; the empty password is what gets reported.
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(1008, "패스워드가 필요합니다.", [&] {
        client.issueCert(tcpUrl(), pki.tcpPort(), &encryption, text(enrolment.reference),
                         text(enrolment.code), "", "");
    }));
    // Secure-token mode without a token.
    client.setCMPProtocol(CMP_PROTOCOL_TCP);
    client.setSecureToken(true);
    // The password is empty here as well, yet the complaint is now about the missing token, so
    // this mode does not ask for a password first.
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(1008, "NULL", [&] {
        client.issueCert(tcpUrl(), pki.tcpPort(), &encryption, text(enrolment.reference),
                         text(enrolment.code), "", "");
    }));
    // An issuance and each of its messages need the reference number and the code.
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(1008, "인증서 발급시 참조번호가 필요합니다.", [&] {
        client.issueCert(tcpUrl(), pki.tcpPort(), &encryption, "", text(enrolment.code), "",
                         test::kPassword);
    }));
    // The client is still in secure-token mode without a token, so the checks of reference number
    // and code come before that of the token.
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(1008, "인증서 발급시 인가코드가 필요합니다.", [&] {
        client.issueCert(tcpUrl(), pki.tcpPort(), &encryption, text(enrolment.reference), "", "",
                         test::kPassword);
    }));
    EXPECT_TRUE(failsWith<QMPKI::CMPException>(1008, "인증서 발급시 인가코드가 필요합니다.", [&] {
        (void)client.makeIssueGenm(text(enrolment.reference), "");
    }));
    // A new client has not read any free text and so does not know which keys to make. This one
    // throws a PKIException, unlike the flows above.
    EXPECT_TRUE(failsWith<QMPKI::PKIException>(4523, "freetext를 분석해야 합니다.", [&] {
        CMP fresh;
        fresh.generateKeyPairWithGenCert(fresh.getGenCert(), test::kPassword, nullptr);
    }));
    // The reference number is still good.
    CMP later;
    later.setCMPProtocol(CMP_PROTOCOL_TCP);
    later.issueCert(tcpUrl(), pki.tcpPort(), &encryption, text(enrolment.reference),
                    text(enrolment.code), text(enrolment.idn), test::kPassword);
    EXPECT_NE(later.getSignCert(), nullptr);
}

}  // namespace

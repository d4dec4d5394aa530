/*
 * Drives certificate issue, renewal, revocation and recovery against a practice authority that can
 * be told to misbehave, and checks result codes, error texts and the steps it served. The Cmp
 * fixture keeps types, certificates and keys as parallel sets: a request fills them, and later
 * calls read them and, on renewal, replace them. So renewal, revocation and recovery need a
 * successful request first. CmpOver repeats its tests over TCP and HTTP, while CmpKeys swaps in
 * recording key stores to see the order of storing and removing.
 */
#include "keystead/cltk/cmp.h"

#include <openssl/cmp.h>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/cmp/exchanges.h"
#include "keystead/cltk/util.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/openssl.h"
#include "tests/keystead/online/online.h"

namespace test::online {
namespace {

namespace kit = keystead::kit;
namespace cltk = keystead::cltk;
using testing::ElementsAre;

class Cmp : public Online {
protected:
    // A small key size keeps key generation short; a test that wants another size sets alg_info
    // again before its request.
    Cmp() { authority.call("set_environment", {{"alg_info", 1024}}); }

    // Protocol and port must change together, because the authority listens on a different port
    // for each. A test that wants a special port has to assign it after this call.
    void use(int protocol) {
        CLTK_CMP_SetProtocol(ctx, protocol);
        port = protocol == CLTK_CMP_TCP ? authority.tcpPort() : authority.httpPort();
    }

    // Each call enrols anew, since the authority accepts a reference and code for one successful
    // issue only.
    int request(const char* idn = nullptr) {
        enrolment = authority.enrol();
        return requestAgain(idn);
    }

    // Reuses the last enrolment, which lets tests see whether an earlier failure has spent it.
    int requestAgain(const char* idn = nullptr) {
        return CLTK_CMP_CertRequest2(ctx, authority.host(), port, enrolment.reference.c_str(),
                                     enrolment.code.c_str(), idn, location.c_str(), &types,
                                     &certificates, &keys, &caPubs);
    }

    // The sets are both input and output: the old pairs authenticate the renewal and the new ones
    // take their place. A test that compares old with new must copy the old ones first.
    int update(int newKey = 1, const char* idn = nullptr) {
        return CLTK_CMP_CertUpdate2(ctx, authority.host(), port, newKey, idn, location.c_str(),
                                    &types, &certificates, &keys, &caPubs);
    }

    int revoke(int reason) {
        return CLTK_CMP_CertRevoke2(ctx, authority.host(), port, reason, &types, &certificates,
                                    &keys);
    }

    // Needs a fresh enrolment besides the sign pair at index 0. The result goes to kmCertificate
    // and kmKey, so the sets stay as they were and can be compared with it.
    int recover() {
        enrolment = authority.enrol();
        return CLTK_CMP_CertRecovery(ctx, authority.host(), port, enrolment.reference.c_str(),
                                     enrolment.code.c_str(), Input(at(certificates, 0)),
                                     Input(at(keys, 0)), &kmCertificate, &kmKey);
    }

    // The call whose exchange has the step.
    int perform(const std::string& step) {
        // Steps not named here, such as genm and ir, fall through to a first request. A genm fault
        // is therefore met by request(), although the other calls send genm too.
        return step == "kur"   ? update()
               : step == "rr"  ? revoke(6)
               : step == "krr" ? recover()
                               : request();
    }

    // Returns a copy, so a saved object outlives the next call that rewrites the set.
    static ByteString at(const Output& set, size_t index) {
        return kit::readObjectSet(set.view()).at(index);
    }

    std::vector<std::string> typeNames() const {
        std::vector<std::string> names;
        for (const ByteString& type : kit::readObjectSet(types.view())) {
            names.push_back(type.str());
        }
        return names;
    }

    void expectSoundPairs() {
        const std::string folder = authority.folder();
        // Index i means the same pair in all three sets. The files new.der and new.key are
        // overwritten in each round.
        for (size_t i = 0; i < typeNames().size(); ++i) {
            writeFile("new.der", at(certificates, i).view());
            writeFile("new.key", at(keys, i).view());
            openssl("verify -CAfile " + folder + "/root.pem -untrusted " + folder +
                    "/ca.pem new.der");
            // The public key in the certificate must equal the one derived from the private key,
            // or the two sets have slipped out of step.
            EXPECT_EQ(openssl("x509 -in new.der -noout -pubkey"),
                      openssl("pkey -in new.key -pubout"));
            // Asks the authority itself, because a client that forgot the final confirmation would
            // still hold a pair that looks right.
            EXPECT_TRUE(
                authority.call("is_confirmed", {{"certificate", toJson(at(certificates, i))}})
                    .asBool());
        }
    }

    // The random value from the sign key travels through out into the verification, which compares
    // against the latest enrolment. The first failing call decides the code, so a key without that
    // value is reported before any comparison.
    int checkIdentity() {
        const int result = CLTK_VID_GetRandomFromPriKey(ctx, Input(at(keys, 0)), &out);
        return result != 0
                   ? result
                   : CLTK_VID_Verify(ctx, Input(at(certificates, 0)), &out, enrolment.idn.c_str());
    }

    // These initialisers read authority, a member of the base class, which is built before them.
    // The starting port is the TCP one, matching a context on which use() has not been called.
    int port = authority.tcpPort();
    std::string location = authority.encryptionCertificateUrl();
    PracticeAuthority::Enrolment enrolment;
    Output types, certificates, keys, caPubs, kmCertificate, kmKey;
};

class CmpOver : public Cmp, public testing::WithParamInterface<int> {
protected:
    // Runs before the test body, so each test starts with the transport of its parameter.
    CmpOver() { use(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Transport, CmpOver, testing::Values(CLTK_CMP_TCP, CLTK_CMP_HTTP));

TEST_P(CmpOver, IssuesRenewsSuspendsAndRevokesWithIdentityData) {
    authority.call("set_environment", {{"alg_info", 2048}});
    ASSERT_EQ(request("739184"), 0) << errorText();
    EXPECT_THAT(typeNames(), ElementsAre("sign", "km"));
    EXPECT_EQ(kit::readCaList(caPubs.view()).front().encoding(), ByteString(authority.root()));
    expectSoundPairs();
    EXPECT_EQ(checkIdentity(), 0);

    // Index 1 is the km key, by the order of type names checked above.
    const ByteString oldKey = at(keys, 1);
    ASSERT_EQ(update(0x101, "8001011234567"), 0) << errorText();
    EXPECT_NE(at(keys, 1), oldKey);
    expectSoundPairs();
    EXPECT_EQ(checkIdentity(), 0);

    trust(authority.root());
    ASSERT_EQ(revoke(CLTK_REASON_CERTIFICATE_HOLD), 0) << errorText();
    EXPECT_EQ(verify(at(certificates, 0), CLTK_CHECK_OCSP), 1524);
    // The pair put on hold can be revoked again, and the second reason replaces the first: the
    // later check reports affiliationChanged.
    ASSERT_EQ(revoke(CLTK_REASON_AFFILIATION_CHANGED), 0) << errorText();
    EXPECT_EQ(verify(at(certificates, 1), CLTK_CHECK_CRL, "", CLTK_CERT_KM), 1525);
    EXPECT_THAT(errorText(), HasSubstr("affiliationChanged"));
}

TEST_P(CmpOver, ReceivesAndRecoversAKeyThatTheCaMade) {
    authority.call("set_environment", {{"km_key_gen", "ca"}});
    ASSERT_EQ(request(), 0) << errorText();
    expectSoundPairs();
    // request() passed no number this time, so the identity check must fail, where the test above
    // gets 0.
    EXPECT_EQ(checkIdentity(), 3500);
    ASSERT_EQ(update(), 0) << errorText();
    expectSoundPairs();

    ASSERT_EQ(recover(), 0) << errorText();
    EXPECT_EQ(kmCertificate.bytes(), at(certificates, 1));
    EXPECT_EQ(kmKey.bytes(), at(keys, 1));

    // Reading the steps also clears them, so the comparison below sees the failed recovery alone.
    stepsServed();
    authority.misbehave("krr", "no-key");
    EXPECT_EQ(recover(), 5006);
    // The exchange is still closed with conf although the reply lacked the key.
    EXPECT_EQ(stepsServed(), "genm krr conf");
}

TEST_P(CmpOver, RefusesForgedAndRefusingRepliesAndKeepsTheOldKeys) {
    // A refusal gives 4012 at whatever step it comes. A reply that fails the client's own checks
    // gives a code for its step: 4001 for genm, 4003 for ir, 4005 for kur, 4007 for rr and 4015
    // for krr.
    const struct {
        const char* step;
        const char* fault;
        int code;
        const char* text;
    } cases[] = {
        {"genm", "refuse", 4012,
         "요청메시지(GENM)가 거절되었습니다. (사유 : refused for practice)"},
        {"genm", "error", 4012, "[CLTK_CMP_CertRequest2] refused for practice"},
        {"genm", "replay", 4001, "nonce"},
        {"genm", "bad-protection", 4001, "wrong MAC"},
        {"genm", "unprotected", 4001, "not protected"},
        {"genm", "impostor", 4001, "known CA"},
        {"ir", "refuse", 4012, "요청메시지(IP)"},
        {"ir", "reject-last", 4012, "(사유 : Rejection : rejected for practice)"},
        {"ir", "modified", 4012, "(사유 : Unknown : )"},
        {"ir", "replay", 4003, "nonce"},
        {"ir", "impostor", 4003, "wrong signature"},
        {"ir", "wrong-key", 4003, "not for the requested key"},
        {"ir", "no-key", 4003, "no private key"},
        {"kur", "error", 4012, "요청메시지(KUP)"},
        {"kur", "bad-protection", 4005, "wrong signature"},
        {"kur", "impostor", 4005, "wrong signature"},
        {"krr", "reject", 4012, "요청메시지(KRP)"},
        {"krr", "bad-protection", 4015, "(KRP) 입니다."},
        {"rr", "replay", 4007, "nonce"},
        {"rr", "reject-last", 4012, "거절되었습니다.. : rejected for practice"},
    };
    // With the km key made by the authority, the ir answer has to carry a private key, which the
    // no-key row leaves out, and krr has a key to recover.
    authority.call("set_environment", {{"km_key_gen", "ca"}});
    ASSERT_EQ(request(), 0) << errorText();
    const ByteString oldKeys = keys.bytes();
    stepsServed();
    for (const auto& [step, fault, code, text] : cases) {
        SCOPED_TRACE(std::string(step) + " " + fault);
        authority.misbehave(step, fault);
        EXPECT_EQ(perform(step), code);
        EXPECT_THAT(errorText(), HasSubstr(text));
        // The faulty step must be the last one served: in these rows the client stops there and
        // sends no conf.
        EXPECT_THAT(stepsServed(), testing::EndsWith(step));
        // Also keeps the rows independent, since the next update, revocation or recovery starts
        // from these same keys.
        EXPECT_EQ(keys.bytes(), oldKeys);
    }
}

TEST_F(Cmp, RenewalBelievesOnlyTheCaThatIssuedTheOldCertificate) {
    ASSERT_EQ(request(), 0);
    // CLTK_CMP_CertUpdate2 takes no authorisation code, so the old certificate has to settle whose
    // reply is accepted.
    authority.misbehave("genm", "impostor");
    EXPECT_EQ(update(), 4001);
}

TEST_F(Cmp, BrokenTransportsGiveTheCodesThatDecideOnARetry) {
    // The same fault gives different codes by transport and step: a stall is 4019 at genm and 1017
    // at ir over TCP, but 4012 over HTTP.
    const struct {
        int protocol;
        const char* step;
        const char* fault;
        int code;
    } cases[] = {
        {CLTK_CMP_TCP, "genm", "stall", 4019},         {CLTK_CMP_TCP, "ir", "stall", 1017},
        {CLTK_CMP_TCP, "genm", "close", 4011},         {CLTK_CMP_TCP, "ir", "cut", 4011},
        {CLTK_CMP_TCP, "genm", "huge", 4011},          {CLTK_CMP_HTTP, "genm", "stall", 4012},
        {CLTK_CMP_HTTP, "genm", "cut", 4012},          {CLTK_CMP_HTTP, "genm", "huge", 4012},
        {CLTK_CMP_TCP, "genm", "garbage", 4001},       {CLTK_CMP_HTTP, "genm", "garbage", 4012},
        {CLTK_CMP_HTTP, "conf", "failure-code", 4012},
    };
    for (const auto& [protocol, step, fault, code] : cases) {
        SCOPED_TRACE(std::string(step) + " " + fault);
        use(protocol);
        authority.misbehave(step, fault);
        const bool stalls = fault == std::string("stall");
        // Only the stalling rows go through impatiently, as the others end without waiting for a
        // silent peer.
        EXPECT_EQ(stalls ? impatiently([&] { return request(); }) : request(), code);
        // No row may hand out keys, not even the last, where the certificate was issued and only
        // the confirmation failed.
        EXPECT_TRUE(keys.view().empty());
    }
    // Checks the text left by the last row of the table, so a new row must not be added after it.
    EXPECT_THAT(errorText(), HasSubstr("(code : 0102, message : refused for practice)"));

    use(CLTK_CMP_TCP);
    // Set after use(), which would otherwise put the working port back.
    port = kClosedPort;
    EXPECT_EQ(request(), 4018);
    use(CLTK_CMP_HTTP);
    // The same enrolment still works, because the attempt on the closed port never reached the
    // authority to spend it.
    EXPECT_EQ(requestAgain(), 0);
}

TEST_F(Cmp, TheAuthorityChecksCodesNumbersAndSignatures) {
    enrolment = authority.enrol();
    enrolment.code += "1";
    EXPECT_EQ(requestAgain(), 4012);
    EXPECT_THAT(errorText(), HasSubstr("authorisation code is wrong"));
    // A wrong number is refused without using up the enrolment: the next call succeeds with it,
    // and the one after that fails because it is spent.
    EXPECT_EQ(request("1112223334"), 4012);
    ASSERT_EQ(requestAgain(), 0);
    EXPECT_EQ(requestAgain(), 4012);
    // The sign certificate goes with the km key here. The mismatch is refused by the authority,
    // and the status below proves that nothing was revoked.
    EXPECT_EQ(CLTK_CMP_CertRevoke(ctx, authority.host(), port, 2, Input(at(certificates, 0)),
                                  Input(at(keys, 1)), nullptr, nullptr),
              4012);
    EXPECT_EQ(authority.status(at(certificates, 0)), "good");
}

TEST_F(Cmp, MessagesAreReadByAnotherImplementationAndShareOneIndex) {
    use(CLTK_CMP_HTTP);
    authority.call("set_environment", {{"km_key_gen", "ca"}});
    ASSERT_EQ(request("739184"), 0);
    ASSERT_EQ(update(), 0);
    const Json::Value requests = authority.call("take_requests");
    // Issue and renewal take three messages each, so entries 0 to 2 belong to the first and entry
    // 3 opens the second.
    ASSERT_EQ(requests.size(), 6U);
    for (const auto& entry : requests) {
        for (const char* part : {"body", "answer"}) {
            const Bytes der = bytesOf(entry[part]);
            // d2i advances the pointer it is given, so it gets a copy of the start address. A
            // message that OpenSSL cannot parse leaves the handle empty.
            const uint8_t* next = der.data();
            const kit::Handle<OSSL_CMP_MSG, OSSL_CMP_MSG_free> message(
                d2i_OSSL_CMP_MSG(nullptr, &next, std::ssize(der)));
            EXPECT_TRUE(message) << entry["step"].asString() << " " << part;
        }
    }
    EXPECT_THAT(requests[0]["index"].asString(), testing::MatchesRegex("[0-9a-f]{32}"));
    // The index is shared by the messages of one exchange and changes with the next.
    EXPECT_EQ(requests[0]["index"].asString(), requests[2]["index"].asString());
    EXPECT_NE(requests[0]["index"].asString(), requests[3]["index"].asString());
}

TEST_F(Cmp, RenewalCanKeepTheKeys) {
    ASSERT_EQ(request("739184"), 0);
    const ByteString oldKeys = keys.bytes();
    const ByteString oldCertificates = certificates.bytes();
    ASSERT_EQ(update(0), 0) << errorText();
    EXPECT_EQ(keys.bytes(), oldKeys);
    EXPECT_NE(certificates.bytes(), oldCertificates);
    ASSERT_EQ(update(0, "739184"), 0);
    EXPECT_EQ(checkIdentity(), 0);
    // Renewing with a number must leave one attribute in the kept key, not add a second beside the
    // first.
    EXPECT_EQ(kit::PrivateKey(at(keys, 0)).attributes().size(), 1U);
}

TEST_F(Cmp, TheEnvironmentDecidesWhatIsRequested) {
    // The authority keeps the last value, sign, so the requests further down yield a single
    // certificate at index 0.
    for (const char* kind : {"km", "sign"}) {
        authority.call("set_environment", {{"gen_cert", kind}});
        ASSERT_EQ(request(), 0) << errorText();
        EXPECT_THAT(typeNames(), ElementsAre(kind));
    }

    authority.call("set_environment", {{"ssn", "8001011234567"}});
    // With ssn set, a request needs the encryption certificate even though no number is passed. An
    // empty location gives 1004 and an unreadable one 2500, while a file path and a URL both work.
    for (const auto& [where, code] : {std::pair<std::string, int>{"", 1004},
                                      {"no", 2500},
                                      {authority.folder() / "encryption.der", 0},
                                      {authority.text("http_url") + "/ca/encryption.der", 0}}) {
        location = where;
        EXPECT_EQ(request(), code) << where;
    }
    EXPECT_EQ(checkIdentity(), 0);

    stepsServed();
    for (const char* algorithm : {"DSA", "KCDSA", "ECDSA"}) {
        authority.call("set_environment", {{"alg_name", algorithm}});
        EXPECT_EQ(request(), 4002);
        EXPECT_THAT(errorText(), HasSubstr("(parseRSAPubKey)"));
        // The location is still the URL from the loop above, so "file" is its download. The
        // algorithm is refused before any ir is sent.
        EXPECT_EQ(stepsServed(), "genm file");
    }
}

TEST_F(Cmp, AThirdCertificateFitsOnlyTheListForm) {
    authority.call("set_environment", {{"other_cnt", 1}});
    authority.call(
        "set_environment",
        {{"other1_gen_cert", "bid"}, {"other1_alg_name", "RSA"}, {"other1_alg_info", 1024}});
    ASSERT_EQ(request(), 0) << errorText();
    ASSERT_EQ(update(), 0) << errorText();
    EXPECT_THAT(typeNames(), ElementsAre("sign", "km", "bid"));
    expectSoundPairs();
    ASSERT_EQ(revoke(1), 0);
    EXPECT_EQ(authority.status(at(certificates, 2)), "revoked");

    enrolment = authority.enrol();
    Output certificate, key;
    // This form has room for two pairs only. The third yields 4013, yet the sign and km pairs must
    // still be delivered.
    EXPECT_EQ(CLTK_CMP_CertRequest(ctx, authority.host(), port, enrolment.reference.c_str(),
                                   enrolment.code.c_str(), nullptr, nullptr, &certificate, &key,
                                   &kmCertificate, &kmKey, &caPubs),
              4013);
    EXPECT_FALSE(key.view().empty() || kmKey.view().empty());
}

TEST_F(Cmp, AKeyManagementCertificateIsRevokedWithItsOwnKey) {
    const auto pairs = authority.issuePairs({{"long_serial", true}, {"bits", 1024}});
    const auto revokeKm = [&](int reason, ByteView key) {
        return CLTK_CMP_CertRevoke(ctx, authority.host(), port, reason, nullptr, nullptr,
                                   Input(pairs.km.certificate), Input(key));
    };
    // The reason is checked before anything is sent, as are the empty key and the certificate
    // passed as a key; the empty step list below confirms it.
    EXPECT_EQ(revokeKm(8, pairs.km.key), 1004);
    EXPECT_EQ(errorText(), "[CLTK_CMP_CertRevoke] 지원되지 않는 폐지 사유(8)입니다.");
    EXPECT_EQ(revokeKm(2, {}), 1004);
    EXPECT_EQ(revokeKm(2, pairs.km.certificate), 1500);
    EXPECT_EQ(stepsServed(), "");

    ASSERT_EQ(revokeKm(2, pairs.km.key), 0) << errorText();
    EXPECT_EQ(authority.status(pairs.km.certificate), "revoked");
    EXPECT_EQ(authority.status(pairs.sign.certificate), "good");
    EXPECT_THAT(platform::toHex(bytesOf(authority.call("take_requests")[0]["body"])),
                HasSubstr("0303004000"));
}

// Keys that act like a token's, tell what is done to them, and fail where they are told to.
class RecordedKeys : public cltk::HeldKeys, public cltk::NewKeys {
public:
    kit::Certificate certificate(const cltk::CmpItem& item) override {
        return held_.certificate(item);
    }
    ByteString sign(const cltk::CmpItem& item, ByteView data) override {
        return held_.sign(item, data);
    }
    void remove(const cltk::CmpItem& item) override { record("remove-" + item.type); }

    bool onToken() const override { return token; }
    bool areFresh() const override { return true; }
    // The keys are real until change alters them, which lets a test spoil one before the exchange
    // uses it.
    Proven prepare(const kit::cmp::CaEnvironment& environment) override {
        Proven keys = fresh_.prepare(environment);
        change(keys);
        return keys;
    }
    // Without this key a private key made by the authority cannot be opened, and the request ends
    // in 4003.
    const kit::PrivateKey* decipheringKey() const override { return nullptr; }
    cltk::CmpItem storeSign(const kit::Certificate& certificate, ByteView random) override {
        // Recorded before storing, so a store told to fail leaves nothing behind.
        record("store-sign");
        return fresh_.storeSign(certificate, random);
    }
    cltk::CmpItem storeKm(const kit::Certificate& certificate) override {
        record("store-km");
        return fresh_.storeKm(certificate);
    }
    void discard(Discard what) noexcept override {
        // Appends directly instead of calling record(), which can throw; an exception leaving a
        // noexcept method would end the program.
        events += what == Discard::All ? "discard-all " : "discard-km ";
    }

    bool token = true;
    std::string failing;
    std::function<void(Proven&)> change = [](Proven&) {};
    std::string events;

private:
    void record(const std::string& event) {
        // The event is written before the failure is raised, so a failing step still shows in
        // events. With failing set to store-km, the list contains "store-km " and the call ends in
        // 2506.
        events += event + " ";
        cltk::ensure(event != failing, cltk::kErrKeyWrite);
    }

    cltk::HeldKeysInMemory held_;
    cltk::NewKeysInMemory fresh_;
};

class CmpKeys : public Cmp {
protected:
    int requestWith(RecordedKeys& place) {
        enrolment = authority.enrol();
        // apiCall turns exceptions into result codes, so the internal function can be tested like
        // the public one.
        return cltk::apiCall(ctx, "issue", [&] {
            certRequest(*ctx, {authority.host(), port}, {enrolment.reference, enrolment.code}, {},
                        place);
        });
    }
};

TEST_F(CmpKeys, OldKeysGoOnlyAfterTheirSuccessorsAreStored) {
    // On a token each old key goes as soon as its successor is stored; otherwise both are stored
    // first. Once the old sign key is gone, a failing store-km may discard only the km key, as the
    // new sign key has no predecessor left. A failing removal does not fail the renewal.
    const struct {
        bool token;
        const char* failing;
        int code;
        const char* events;
    } cases[] = {
        {true, "", 0, "store-sign remove-sign store-km remove-km "},
        {true, "store-sign", 2506, "store-sign discard-all "},
        {true, "store-km", 2506, "store-sign remove-sign store-km discard-km "},
        {true, "remove-sign", 0, "store-sign remove-sign store-km remove-km "},
        {false, "", 0, "store-sign store-km remove-sign remove-km "},
        {false, "store-km", 2506, "store-sign store-km discard-all "},
    };
    ASSERT_EQ(request(), 0);
    const cltk::CmpItems items = {{"sign", at(certificates, 0), at(keys, 0)},
                                  {"km", at(certificates, 1), at(keys, 1)}};
    for (const auto& [token, failing, code, events] : cases) {
        RecordedKeys place;
        place.token = token;
        place.failing = failing;
        const auto renew = [&] {
            // One object serves as both the old and the new keys, so its events show the two in
            // their true order.
            certUpdate(*ctx, {authority.host(), port}, {}, items, place, place);
        };
        EXPECT_EQ(cltk::apiCall(ctx, "update", renew), code);
        EXPECT_EQ(place.events, events);
    }
}

TEST_F(CmpKeys, UnusableKeysAreDiscardedAndNeverConfirmed) {
    RecordedKeys tooShort;
    tooShort.change = [](auto& made) {
        // One bit below the 1024 that the fixture asks for, so the client must stop before ir.
        made.sign = kit::cmp::ProvenKey::of(kit::generateRsaKey(1023));
    };
    EXPECT_EQ(requestWith(tooShort), 4002);
    EXPECT_THAT(errorText(), HasSubstr("생성된 키길이가 짧습니다."));
    EXPECT_EQ(stepsServed(), "genm");

    RecordedKeys unproven;
    // Spoils the last byte of the proof of possession. The client sends it, and the authority is
    // the one that refuses.
    unproven.change = [](auto& made) { made.sign->proof[made.sign->proof.size() - 1] ^= 1; };
    EXPECT_EQ(requestWith(unproven), 4012);
    EXPECT_EQ(stepsServed(), "genm ir");

    RecordedKeys cannotDecipher;
    authority.call("set_environment", {{"km_key_gen", "ca"}});
    EXPECT_EQ(requestWith(cannotDecipher), 4003);
    EXPECT_EQ(stepsServed(), "genm ir");
    // Each attempt leaves a single discard-all and no store event.
    EXPECT_EQ(tooShort.events + unproven.events + cannotDecipher.events,
              "discard-all discard-all discard-all ");
}

TEST(CaEnvironment, OlderKeysCountOnlyBeforeTheOtherTypes) {
    using kit::cmp::CaEnvironment;
    // other_cnt divides the list. Before it key_size=512 counts and other1_gen_cert does not;
    // after it key_size=2048, ssn and gen_cert are ignored while other1_alg_info counts. The
    // unknown colour does no harm.
    const auto environment = CaEnvironment::parse(
        "other1_gen_cert=early$post_method=km$key_size=512$other_cnt=1$key_size=2048$ssn=1$"
        "other1_alg_info=1024$colour=red$gen_cert=sign");
    EXPECT_EQ(environment.certificates, "km");
    EXPECT_EQ(environment.key.bits, 512);
    EXPECT_EQ(environment.idn, "");
    EXPECT_EQ(environment.otherTypes.at(0).name, "");
    EXPECT_EQ(environment.otherTypes.at(0).key.bits, 1024);
    EXPECT_THROW(CaEnvironment::parse("gen_cert$"), kit::Error);
    EXPECT_THROW(CaEnvironment::parse("other_cnt=2000000000$"), kit::Error);
}

}  // namespace
}  // namespace test::online

/*
 * Checks certificate path building, validation, revocation and trust lists through the CLTK calls,
 * against a test authority that issues, revokes and publishes on request. A test sets up its
 * certificates and lists at the authority, calls verify, and compares the returned code and at
 * times the error text or the trace. One parameterised test puts the same certificates to the
 * openssl command and expects both to agree. Three things carry state from one step of a test to
 * the next: the authority, the context ctx, and the working folder with its cached paths and
 * lists. The order of publishing, revoking and verifying within a test therefore matters.
 */
#include "keystead/cltk/cms.h"
#include "keystead/cltk/lookups.h"
#include "keystead/kit/certification_path.h"
#include "keystead/kit/lists.h"
#include "keystead/kit/signed_data.h"
#include "tests/keystead/online/online.h"

namespace test::online {
namespace {

namespace kit = keystead::kit;
namespace der = kit::der;
using testing::Not;

constexpr const char* kSubCa = "cn=Sub,o=Quillmark,c=KR";

// The root is trusted before a test's body runs. That call already writes to the trace, which is
// why the test of the trace takes it once before its first verification.
class Validation : public Online {
protected:
    Validation() { trust(authority.root()); }

    // Hangs a CA directly below the root. The issuer pair is appended without a look at the pairs
    // already there, so a caller must not name an issuer of its own; for another issuer the tests
    // call addCa. The arguments are a copy, and the caller's stay unchanged.
    Bytes addSubCa(const std::string& label, const std::string& subject, Arguments arguments = {}) {
        arguments.emplace_back("issuer", "root");
        return addCa(label, subject, arguments);
    }

    // Publishes all the given lists in one call as the values of one attribute. Tests with two
    // lists depend on passing them together, as both must be there when the toolkit looks.
    void publishTrustLists(std::initializer_list<Json::Value> lists) {
        authority.call("publish", {{"dn", authority.text("trust_list_dn")},
                                   {"attribute", "certificateTrustList"},
                                   {"values", jsonList(lists)}});
    }

    // The path is relative to the working folder and the name goes in as it stands, so a name with
    // slashes must be passed in its escaped form.
    static std::string cacheFile(const std::string& name) {
        return "cache/CaPubs/" + name + ".cpb";
    }
};

// Runs with the parameter as the "via" argument of what it issues, and collects the same CA
// certificates and lists in PEM files for openssl.
class ValidationVia : public Validation, public testing::WithParamInterface<const char*> {
protected:
    // Issues a CA and remembers it twice: its label, so that gatherForOpenssl can ask for its
    // list, and its certificate in cas.pem. A CA made with addCa directly would be missing from
    // both, and openssl could not build or check a path through it.
    Bytes ca(const std::string& label, const std::string& subject, Arguments arguments) {
        arguments.emplace_back("via", GetParam());
        Bytes certificate = addCa(label, subject, arguments);
        labels_.push_back(label);
        appendPem("x509", certificate, "cas.pem");
        return certificate;
    }

    Bytes user(Arguments arguments) {
        arguments.emplace_back("via", GetParam());
        return issue(arguments);
    }

    // Completes the files that openssl reads: the authority's own CA, which did not come from
    // ca(), and a list for each label. It appends, so one call per test is enough, after the last
    // CA has been made.
    void gatherForOpenssl() {
        appendPem("x509", authority.ca(), "cas.pem");
        for (const std::string& label : labels_) {
            const Json::Value lists = authority.call("publish_lists", {{"issuer", label}});
            // The root's list is taken from "arl" because the revoked certificate below it, that
            // of "fallen", is a CA's. The other issuers give their "crl".
            appendPem("crl", bytesOf(lists[label == "root" ? "arl" : "crl"]), "lists.pem");
        }
    }

    // Verifies with the authority's root as the one trusted certificate; cas.pem is passed as
    // untrusted, so a self-signed certificate in it does not end a path. With -crl_check_all
    // openssl wants a list for the whole chain, hence one per CA. With -explicit_policy a path
    // without the wanted policy is an error. Output and errors are joined, since "OK" and the
    // failures arrive on different streams.
    std::string opensslVerdict(ByteView certificate) {
        writeFile("user.der", certificate);
        const auto result = tryOpenssl(
            "verify -CAfile " + (authority.folder() / "root.pem").string() +
            " -untrusted cas.pem -crl_check_all -CRLfile lists.pem -explicit_policy -policy " +
            authority.text("policy") + " user.der");
        return result.output + result.errors;
    }

private:
    // The kind is the openssl subcommand, "x509" or "crl". object.der is overwritten by each call,
    // while the PEM form is added to the end of the file.
    static void appendPem(const std::string& kind, ByteView der, const std::string& file) {
        writeFile("object.der", der);
        openssl(kind + " -inform DER -in object.der >> " + file);
    }

    // Starts with the two issuers that exist before ca() is first called, as their lists are
    // needed as well.
    std::vector<std::string> labels_ = {"root", "ca"};
};

INSTANTIATE_TEST_SUITE_P(Directory, ValidationVia, testing::Values("ldap", "http"));

TEST_P(ValidationVia, AgreesWithOpenssl) {
    // Hands the certificate back, so that a row of the table can issue and revoke in one
    // expression.
    const auto revoked = [&](const Bytes& certificate, const char* reason) {
        authority.revoke(certificate, reason);
        return certificate;
    };
    const std::pair<std::string, Json::Value> belowRoot = {"issuer", "root"};
    // No issuer is named, and openssl is expected to find a self-signed certificate at the end of
    // this path: a root that was not trusted, hence 1511.
    ca("stranger", "cn=Stranger,o=KISA,c=KR", {});
    revoked(ca("fallen", "cn=Fallen,o=Quillmark,c=KR", {belowRoot}), "cACompromise");
    // Two CAs with one name below one root. A lookup by name finds both, so a builder that kept
    // the first would fail one of the two rows for "twin1" and "twin2", which both expect 0.
    ca("twin1", kSubCa, {belowRoot});
    ca("twin2", kSubCa, {belowRoot});
    // The period ended a day ago. Its user is issued with the default days, so the 1518 in that
    // row comes from the CA and not from the user's certificate.
    ca("old", "cn=Old,o=Quillmark,c=KR", {belowRoot, {"days", jsonList({-30, -1})}});
    // Permits names under o=Bound,c=KR. The user with the default subject falls outside and gets
    // 1521; cn=In,o=Bound,c=KR falls inside and passes.
    ca("bound", "cn=Bound,o=Quillmark,c=KR", {belowRoot, {"permitted_subtree", "o=Bound,c=KR"}});
    // A path length of 0 lets "last" issue users but no further CA that issues. A user directly
    // below it passes; a user of "beyond" has one intermediate CA under "last", and 1 exceeds 0,
    // hence 1520.
    ca("last", "cn=Last,o=Quillmark,c=KR", {belowRoot, {"path_length", 0}});
    ca("beyond", "cn=Beyond,o=Quillmark,c=KR", {{"issuer", "last"}});
    ca("person", "cn=Person,o=Quillmark,c=KR", {belowRoot, {"usage", "sign"}});
    // The triple is an extension's identifier, its critical flag and its value. The flag is what
    // makes the certificate unacceptable: an unknown extension that is not critical may be
    // ignored.
    const Json::Value unknown = jsonList({jsonList({"1.2.3.4", true, toJson(hex("0500"))})});

    // Each row holds the toolkit's code and a part of what openssl prints. The codes are coarser
    // in places: 1518 stands for both an expired and a not yet valid certificate, and 1520 for
    // both a path that is too long and an issuer whose usage does not fit. For revocation it is
    // the reverse: openssl says the same for both, while the toolkit gives 1524 for a hold and
    // 1525 otherwise.
    const struct {
        Bytes certificate;
        int code;
        const char* verdict;
    } cases[] = {
        {user({}), 0, "OK"},
        {user({{"digest", "sha1"}, {"long_serial", true}}), 0, "OK"},
        {user({{"days", jsonList({-9, -1})}}), 1518, "certificate has expired"},
        {user({{"days", jsonList({1, 9})}}), 1518, "not yet valid"},
        {revoked(user({}), "keyCompromise"), 1525, "certificate revoked"},
        {revoked(user({}), "certificateHold"), 1524, "certificate revoked"},
        {user({{"policy", "1.2.3"}}), 1522, "no explicit policy"},
        {user({{"issuer", "stranger"}}), 1511, "self-signed certificate in certificate chain"},
        {user({{"issuer", "fallen"}}), 1525, "certificate revoked"},
        {user({{"issuer", "twin1"}}), 0, "OK"},
        {user({{"issuer", "twin2"}}), 0, "OK"},
        {user({{"issuer", "old"}}), 1518, "certificate has expired"},
        {user({{"issuer", "bound"}}), 1521, "permitted subtree violation"},
        {user({{"issuer", "bound"}, {"subject", "cn=In,o=Bound,c=KR"}}), 0, "OK"},
        {user({{"issuer", "last"}}), 0, "OK"},
        {user({{"issuer", "beyond"}}), 1520, "path length constraint exceeded"},
        {user({{"issuer", "person"}}), 1520, "verification failed"},
        {user({{"extensions", unknown}}), 1517, "unhandled critical extension"},
    };
    // Must follow the table, whose rows revoke certificates while they are built: lists gathered
    // earlier would lack those entries, and openssl would answer OK for them.
    gatherForOpenssl();
    for (const auto& [certificate, code, verdict] : cases) {
        EXPECT_THAT(opensslVerdict(certificate), HasSubstr(verdict));
        EXPECT_EQ(verify(certificate, 3, authority.text("policy")), code) << verdict << errorText();
    }
}

// Derives from Online and not from Validation, whose constructor would trust the root and so hide
// what is tested here.
class TrustedCa : public Online {};

// A trusted certificate that is not self-signed ends the path, as a trust anchor does; its own
// issuer's lists are not asked about it, and a root among the CA list changes nothing.
TEST_F(TrustedCa, EndsThePathWithoutTheRoot) {
    trust(authority.ca());
    const Bytes certificate = issue();
    EXPECT_EQ(verify(certificate), 0) << errorText();
    // Without a certificate the call answers from the last verification. The path ended at the
    // trusted CA, so that is the certificate handed out as root.
    EXPECT_EQ(CLTK_UTIL_GetRootCert(ctx, nullptr, &out), 0);
    EXPECT_EQ(out.bytes(), ByteString(authority.ca()));
    const std::vector cas = {kit::Certificate(authority.root()), kit::Certificate(authority.ca())};
    CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(cas)));
    EXPECT_EQ(verify(certificate), 0) << errorText();
    // Although its issuer is the trust anchor, the user's certificate is still looked up in that
    // issuer's list.
    authority.revoke(certificate);
    EXPECT_EQ(verify(certificate), 1525) << errorText();
}

// The CA certified anew with its key, and that certificate revoked: whatever the order of the CA
// list, the path through the older certificate passes.
TEST_F(Validation, ARevokedCaIsPassedOverForItsTwin) {
    // Same name and same key: the user's signature verifies under either certificate, and the
    // revocation alone tells them apart.
    const kit::Certificate twin(addSubCa("twin", authority.text("ca_dn"), {{"key_of", "ca"}}));
    authority.revoke(twin.encoding(), "cACompromise");
    const Bytes certificate = issue();
    const kit::Certificate root(authority.root());
    const kit::Certificate ca(authority.ca());
    for (const auto& cas : {std::vector{root, ca, twin}, std::vector{root, twin, ca}}) {
        CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(cas)));
        EXPECT_EQ(verify(certificate), 0) << errorText();
    }
    // With the older certificate gone no other path is left, so the twin's revocation becomes the
    // answer, reported as that of a CA.
    CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(std::vector{root, twin})));
    EXPECT_EQ(verify(certificate), 1525);
    EXPECT_THAT(errorText(), HasSubstr("인증기관 인증서 폐지 여부 확인 - 폐지된 인증기관"));
}

// The CA certified anew with its key, later, but without cRLSign: its list cannot be read under
// that certificate, and the path through the older one, whose list can, passes. A revocation found
// under either ends the search.
TEST_F(Validation, ACertificatesListIsReadUnderATwinOfItsIssuerThatMaySignLists) {
    const kit::Certificate twin(
        addSubCa("twin", authority.text("ca_dn"),
                 {{"key_of", "ca"}, {"usage", "certificates_only"}, {"days", jsonList({0, 365})}}));
    const Bytes certificate = issue();
    const kit::Certificate root(authority.root());
    const kit::Certificate ca(authority.ca());
    for (const auto& cas : {std::vector{root, ca, twin}, std::vector{root, twin, ca}}) {
        CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(cas)));
        EXPECT_EQ(verify(certificate, 3), 0) << errorText();
    }
    // The twin alone can vouch for the user's certificate but not for the list, so the status
    // stays undetermined: 1530 and not a pass.
    CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(std::vector{root, twin})));
    EXPECT_EQ(verify(certificate, 3), 1530) << errorText();
    // A search that went on from the revocation to the twin would end in 1530, as just shown, and
    // lose the finding. Hence 1525 is expected with both certificates at hand.
    authority.revoke(certificate);
    CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(std::vector{root, ca, twin})));
    EXPECT_EQ(verify(certificate, 3), 1525) << errorText();
}

// The path runs from the user over "sub" to "national", which is trusted in addition to the
// authority's root. The signature on "sub" is checked with national's key, so the exponent of
// three takes part in the verification and not just in reading the root.
TEST_F(Validation, ReachesARootWithExponentThreeAndNoKeyUsage) {
    trust(addCa("national", "cn=National,o=KISA,c=KR", {{"exponent", 3}, {"digest", "sha1"}}));
    addCa("sub", kSubCa, {{"issuer", "national"}});
    EXPECT_EQ(verify(issue({{"issuer", "sub"}})), 0) << errorText();
}

TEST(CertificationPath, TakesTheNationalRootsAsRoots) {
    SKIP_WITHOUT_SHARED_DATA();
    // The roots are judged at a fixed time, given both to the building of the path and to its
    // validation, so the result does not depend on the day of the run.
    constexpr int64_t kIn2020 = 1'600'000'000;
    for (const char* name : {"kisa-rootca-1.der", "kisa-rootca-4.der"}) {
        const kit::Certificate root(readBytes(sharedData("national-roots") / name));
        const kit::CertificationPath path(root, {}, kIn2020);
        EXPECT_FALSE(path.validate({.time = kIn2020, .purpose = kit::Purpose::CrlIssuer}));
    }
}

// The certificate with another key, signed anew.
kit::Certificate resigned(ByteView certificate, const kit::PrivateKey& key,
                          const kit::PrivateKey& issuerKey) {
    // The first element of a certificate is its signed content. Positions 2 and 6 below are the
    // signature algorithm and the public key, counted with the version at 0 and the serial number
    // at 1. A certificate that leaves out the version, as version 1 does, would shift both by one.
    // Names, dates and extensions stay as they were.
    auto fields = der::readSequence(der::readSequence(certificate)[0]);
    // The same algorithm goes into the content and beside the signature, as X.509 requires the two
    // to be equal.
    const ByteString algorithm = kit::signatureAlgorithm(issuerKey, kit::Digest::Has160);
    fields[2] = algorithm;
    fields[6] = key.publicKey().encoding();
    const ByteString content = der::sequenceOf(fields);
    return kit::Certificate(der::sequence(
        {content, algorithm, der::bitString(issuerKey.sign(kit::Digest::Has160, content))}));
}

TEST_F(Validation, FollowsKcdsaAndHas160Signatures) {
    // The root signs with RSA and the CA with KCDSA, so one path exercises both kinds of key with
    // HAS-160.
    const auto rootKey = kit::generateRsaKey(1024);
    const auto caKey = kit::generateKcdsaKey();
    const std::vector cas = {resigned(authority.root(), rootKey, rootKey),
                             resigned(authority.ca(), caKey, rootKey)};
    // The root has a new key now, so it must be trusted itself: the one that the fixture trusted
    // has another key and did not sign this CA.
    trust(cas[0].encoding());
    CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(cas)));
    // The user's certificate carries the CA's key as its own, so caKey can also sign the message
    // below.
    ByteString user = resigned(issue(), caKey, caKey).encoding();
    EXPECT_EQ(verify(user, 0), 0) << errorText();

    Output content;
    int signers = 0;
    ASSERT_EQ(CLTK_CMS_SignData(ctx, 0, Input(user), Input(caKey.encoding()), text("abc"), 1, &out),
              0);
    EXPECT_EQ(CLTK_CMS_VerifyData(ctx, 0, &out, &content, &signers), 0) << errorText();

    // The last byte belongs to the signature value. Flipping a bit there leaves the structure
    // readable, so the failure is that of the signature, 1506.
    user[user.size() - 1] ^= 1;
    EXPECT_EQ(verify(user, 0), 1506);
    // The caller's CA list supplied the paths, so nothing was to be fetched and no cache folder
    // may appear.
    EXPECT_FALSE(std::filesystem::exists("cache"));
}

TEST_F(Validation, TypesPoliciesScopeAndTimeNarrowWhatPasses) {
    const Bytes signing = issue();
    const std::string policy = authority.text("policy");
    // The last argument names the type of certificate wanted. A signing certificate fails as a key
    // management one, and in the next line a key management one fails under the default type.
    EXPECT_EQ(verify(signing, 0, "", CLTK_CERT_KM), 1519);
    EXPECT_EQ(verify(issue({{"usage", "km"}}), 0), 1519);
    // Passes although 1.2.3 is asked for, a policy that issue was not told to put in: for this
    // type the wanted policy does not decide.
    EXPECT_EQ(verify(issue({{"usage", "tsa"}}), 0, "1.2.3", CLTK_CERT_TSA_SERVER), 0);
    EXPECT_EQ(verify(signing, 0, "", CLTK_CERT_OCSP_SERVER), 1519);
    EXPECT_THAT(errorText(), StartsWith("[CLTK_CERT_Verify] OCSP인증서 경로 검증 시, 키용도"));

    // One match among several policies is enough. Both separators are accepted, and a trailing one
    // adds no policy that would have to match.
    EXPECT_EQ(verify(signing, 0, "1.2.3|" + policy + "|"), 0);
    EXPECT_EQ(verify(signing, 0, "1.2.3;" + policy), 0);
    // Text that is no policy identifier matches nothing, giving 1522; it is not treated as if no
    // policy had been asked for.
    EXPECT_EQ(verify(signing, 0, "nonsense"), 1522);

    // A JSON null leaves the policy out altogether, unlike the default, which puts the authority's
    // in.
    const Bytes withoutPolicy = issue({{"policy", Json::Value()}});
    const Bytes constraining = issue({{"permitted_subtree", "c=KR"}});
    EXPECT_EQ(verify(withoutPolicy, 0), 1522);
    EXPECT_EQ(verify(constraining, 0), 1521);
    // The call returns 1013, yet the verifications after it differ: the missing policy passes, and
    // the constraint yields 1517, the code for an unhandled critical extension, in place of 1521.
    // The settings stay in ctx, so the expectations above have to come first.
    EXPECT_EQ(CLTK_CERT_SetVerifyEnv1(ctx, 0x31, 0, 0, "http://responder"), 1013);
    EXPECT_EQ(verify(withoutPolicy, 0), 0);
    EXPECT_EQ(verify(constraining, 0), 1517);

    // Again 1013 is returned while the time takes effect: it lies before the certificate's period,
    // so a certificate that passed above now gets 1518.
    EXPECT_EQ(CLTK_CERT_SetVerifyEnv2(ctx, "20010101000000Z", nullptr, Input(signing)), 1013);
    EXPECT_EQ(verify(signing, 0), 1518);
}

TEST_F(Validation, TracesItsStepsAndCachesThePath) {
    const Bytes certificate = issue();
    EXPECT_THAT(takeTrace(),
                StartsWith("\r\n- 신뢰하는 최상위 인증기관 인증서 지정하기\r\n +- DN : cn="));
    // Verified with no checks asked for, the path leaves no root to hand out, hence 1004 below.
    // After the run with CLTK_CHECK_OCSP the same call succeeds.
    ASSERT_EQ(verify(certificate, 0), 0);
    EXPECT_THAT(takeTrace(), HasSubstr("    +- Root 인증서 획득 성공 ... (소요시간 : "));
    EXPECT_EQ(CLTK_UTIL_GetRootCert(ctx, nullptr, &out), 1004);

    ASSERT_EQ(verify(certificate, CLTK_CHECK_OCSP), 0);
    // Holds the second run's lines alone, as the first run's were taken above. That matters for
    // the check that "ldap" does not occur: this run finds the path in the .cpb file and has no
    // need of the directory.
    const std::string trace = takeTrace();
    EXPECT_THAT(trace,
                HasSubstr(".cpb)\r\n  +- 성공 ...\r\n- 인증서 경로 구축\r\n +- 성공 ...\r\n"));
    EXPECT_THAT(trace,
                HasSubstr("  +- OCSP 이용\r\n   +- 성공 ...\r\n \r\n" + std::string(52, '-')));
    EXPECT_THAT(trace, Not(HasSubstr("ldap")));
    EXPECT_THAT(trace, testing::EndsWith("s)\r\n" + std::string(51, '=')));
    ASSERT_EQ(CLTK_UTIL_GetRootCert(ctx, nullptr, &out), 0);
    EXPECT_EQ(out.bytes(), ByteString(authority.root()));
}

TEST_F(Validation, AStaleCacheIsFetchedAgainOnce) {
    const Bytes certificate = issue();
    // An empty file stands where the cached path of this issuer is looked for. Building from it
    // fails, which the trace notes; the path is then fetched and the file replaced, with the root
    // and the CA in it.
    writeFile(cacheFile(authority.text("ca_dn")), "");
    EXPECT_EQ(verify(certificate), 0);
    EXPECT_THAT(takeTrace(), HasSubstr("!! 인증서 경로 구축에 실패하였습니다."));
    EXPECT_EQ(kit::readCaList(readBytes(cacheFile(authority.text("ca_dn")))).size(), 2U);

    // The path is in the cache by now, yet the new status of the CA must be seen. A hold on a CA
    // gives 1524, as it does for a user's certificate.
    authority.revoke(authority.ca(), "certificateHold");
    EXPECT_EQ(verify(certificate), 1524);
    EXPECT_THAT(
        errorText(),
        HasSubstr("인증기관 인증서 폐지 여부 확인 - 효력정지된 인증기관 인증서가 있습니다."));
    EXPECT_THAT(takeTrace(), HasSubstr("!! 상위 인증서 중 폐지/효력정지된 인증서가 있습니다."));
}

TEST_F(Validation, NamesFromCertificatesStayInsideTheirFolders) {
    addSubCa("odd", "cn=../../../x,o=Quillmark,c=KR");
    EXPECT_EQ(verify(issue({{"issuer", "odd"}}), 3), 0) << errorText();
    // The slashes become %2F and the dots stay. Unescaped, cn=../../../x would lead down into a
    // folder named "cn=.." and up twice, from cache/CaPubs to cache/x; the list's name would
    // likewise leave the CRL folder.
    EXPECT_TRUE(std::filesystem::exists(cacheFile("cn=..%2F..%2F..%2Fx,o=Quillmark,c=KR")));
    EXPECT_TRUE(std::filesystem::exists("CRL/ou=dp-odd,cn=..%2F..%2F..%2Fx,o=Quillmark,c=KR.crl"));
}

TEST_F(Validation, TheConfigurationFileStandsInForAMissingLocation) {
    for (const Json::Value& url : {Json::Value(), Json::Value("ldap://127.0.0.1:1/x")}) {
        // Without this the second round would find the path cached by the first and would not need
        // a location at all.
        std::filesystem::remove_all("cache");
        EXPECT_EQ(verify(issue({{"issuer_url", url}}), 0), 0) << errorText();
    }
    // The client's configuration is not written again after this CA is added, unlike in the tests
    // of indirect lists, so nothing stands in for its location and the path cannot be built.
    addSubCa("sub", kSubCa);
    EXPECT_EQ(verify(issue({{"issuer", "sub"}, {"issuer_url", Json::Value()}})), 6017);
    EXPECT_THAT(errorText(), HasSubstr("인증서 경로 구축 실패 - 발급자 \"cn=Sub,"));

    std::string issuer = "sub";
    for (const std::string label : {"c3", "c4", "c5", "c6", "c7"}) {
        // The exchange hands over the previous label and stores the new one, so each CA is issued
        // by the one before: c3 by sub, c4 by c3, and so on to c7.
        addCa(label, "cn=" + label + ",c=KR", {{"issuer", std::exchange(issuer, label)}});
    }
    // Marks the longest path accepted. Under c6 it holds the root, sub, c3 to c6 and the user,
    // seven certificates; c7 makes it eight, which gives 1538.
    EXPECT_EQ(verify(issue({{"issuer", "c6"}}), 0), 0);
    EXPECT_EQ(verify(issue({{"issuer", "c7"}}), 0), 1538);
}

TEST_F(Validation, ListsMustBeCurrentAndTheIssuersOwn) {
    const Bytes certificate = issue({{"via", "http"}});
    // This list ended two days ago, giving 1532; the next begins in two days, giving 1531. The
    // certificate stays the same, so the difference lies in the list.
    authority.call("publish_lists", {{"days", jsonList({-9, -2})}});
    EXPECT_EQ(verify(certificate, 3), 1532);
    authority.call("publish_lists", {{"days", jsonList({2, 9})}});
    EXPECT_EQ(verify(certificate, 3), 1531);

    // A CA with the same name but a key of its own. Its list, served at the real CA's address,
    // matches by issuer name and fails by signature, so it must count as no list: 1530.
    addCa("twin", authority.text("ca_dn"));
    const Json::Value forged = authority.call("publish_lists", {{"issuer", "twin"}})["crl"];
    authority.call("serve", {{"path", "/crl/ca.crl"}, {"body", forged}});
    EXPECT_EQ(verify(certificate, 3), 1530);

    // The expected 1525 needs the real list back at the address where the forged one was served,
    // since that one would still give 1530.
    authority.revoke(certificate, "unspecified");
    EXPECT_EQ(verify(certificate, 3), 1525);
    EXPECT_THAT(errorText(),
                testing::MatchesRegex(".*폐지된 인증서입니다. \\(일련번호 : 01000[0-9], "
                                      "폐지 일시 : [-0-9 :]{19}, 폐지 사유 : unspecified\\)"));
}

TEST_F(Validation, AListAboutOtherCertificatesDoesNotClearThisOne) {
    const std::string entry = "ou=dp-ca," + authority.text("ca_dn");
    const Bytes certificate = issue();
    // For a directory location the entry's name decides and not the host: the mirror with the same
    // entry passes, the one with dp2 does not. A delta alone, a list for CAs, or one limited to
    // two reasons leaves the question open. The last row names all eight reasons, so nothing
    // remains uncovered and the list serves as a full one.
    const std::pair<Arguments, int> cases[] = {
        {{{"point", entry}, {"only", "users"}}, 0},
        {{{"point", "ldap://mirror.example/" + entry}}, 0},
        {{{"point", "ldap://mirror.example/ou=dp2," + authority.text("ca_dn")}}, 1530},
        {{{"delta", true}}, 1530},
        {{{"point", entry}, {"only", "cas"}}, 1530},
        {{{"point", entry}, {"reasons", jsonList({"keyCompromise", "superseded"})}}, 1530},
        {{{"point", entry},
          {"reasons", jsonList({"keyCompromise", "cACompromise", "affiliationChanged", "superseded",
                                "cessationOfOperation", "certificateHold", "privilegeWithdrawn",
                                "aACompromise"})}},
         0},
    };
    for (const auto& [options, code] : cases) {
        authority.call("publish_lists", options);
        EXPECT_EQ(verify(certificate, 3), code) << errorText();
    }
    // The certificate names another attribute of the same entry. The point still matches, as the
    // entry's name is what is compared.
    const std::string arl = authority.text("ldap_url") + "/" + entry + "?authorityRevocationList";
    EXPECT_EQ(verify(issue({{"crl_urls", jsonList({arl})}}), 3), 0) << errorText();

    const Bytes viaHttp = issue({{"via", "http"}});
    // An HTTP location is compared by its address, so a list that says it belongs to another path
    // is refused though it was fetched from the right one.
    for (const auto& [path, code] : {std::pair{"/crl/ca.crl", 0}, {"/crl/2.crl", 1530}}) {
        authority.call("publish_lists", {{"point", authority.text("http_url") + path}});
        EXPECT_EQ(verify(viaHttp, 3), code) << errorText();
    }
    // The reverse of the table above: here the status of the CA is asked for, so the root's list
    // for CAs serves and the one for users does not.
    for (const auto& [kind, code] : {std::pair{"cas", 0}, {"users", 1530}}) {
        authority.call("publish_lists", {{"issuer", "root"}, {"only", kind}});
        EXPECT_EQ(verify(certificate, CLTK_CHECK_ARL), code) << errorText();
    }
}

TEST_F(Validation, ANameRelativeToTheListsIssuerIsItsFullName) {
    const Bytes certificate = issue();
    const Json::Value nowhere = authority.text("ldap_url") + "/ou=nowhere,c=KR";
    // Makes a point given as a single name component, to be put before the list issuer's name:
    // "ou=dp-ca" then means the entry ou=dp-ca followed by the CA's full name.
    const auto relativeName = [](const char* rdn) {
        Json::Value name(Json::objectValue);
        name["relative"] = rdn;
        return name;
    };
    // Its second location is an entry that this test publishes nothing to, so a match has to come
    // from the relative name.
    const Bytes named = issue({{"crl_urls", jsonList({relativeName("ou=dp-ca"), nowhere})}});
    // Relative names are tried in the list alone and in both list and certificate, with a match
    // and a mismatch for each. The last row's list names no point, so it is not limited to one and
    // passes.
    const std::tuple<Json::Value, const Bytes*, int> cases[] = {
        {relativeName("ou=dp-ca"), &certificate, 0},
        {relativeName("ou=dp2"), &certificate, 1530},
        {relativeName("ou=dp-ca"), &named, 0},
        {relativeName("ou=dp2"), &named, 1530},
        {Json::Value(), &named, 0},
    };
    for (const auto& [point, subject, code] : cases) {
        authority.call("publish_lists", {{"point", point}});
        EXPECT_EQ(verify(*subject, 3), code) << point.toStyledString() << errorText();
    }
    // Shows that the passes above came from a list that was read, for the revocation is found by
    // the same route.
    authority.revoke(named, "keyCompromise");
    EXPECT_EQ(verify(named, 3), 1525) << errorText();
}

// An entry of an indirect list, with a certificateIssuer extension when `issuer` is given.
Json::Value listEntry(const Bytes& certificate, const char* issuer = nullptr) {
    Json::Value value(Json::objectValue);
    value["certificate"] = toJson(certificate);
    if (issuer != nullptr) {
        value["issuer"] = issuer;
    }
    return value;
}

TEST_F(Validation, AListsIssuerAloneNamesTheEntryThatHoldsTheList) {
    addSubCa("lists", kSubCa);
    // Written again because the CA was added after the fixture set things up, and the list
    // issuer's own certificate has to be found as well.
    authority.writeClientConfiguration(home());
    const Json::Value nowhere = authority.text("ldap_url") + "/ou=nowhere,c=KR";
    // The empty object makes a point without a name, so the CRL issuer is the one hint to where
    // the list is held.
    const Bytes certificate =
        issue({{"crl_urls", jsonList({Json::Value(Json::objectValue), nowhere})},
               {"crl_issuer", kSubCa}});
    const std::pair<Json::Value, int> cases[] = {
        {Json::Value(Json::arrayValue), 0},
        {jsonList({listEntry(certificate, authority.text("ca_dn").c_str())}), 1525},
    };
    for (const auto& [entries, code] : cases) {
        const Json::Value lists = authority.call(
            "publish_lists", {{"issuer", "lists"}, {"indirect", true}, {"entries", entries}});
        // Places the list in the issuer's own entry by hand, where a client that knows just the
        // issuer's name will look.
        authority.call("publish", {{"dn", kSubCa},
                                   {"attribute", "certificateRevocationList;binary"},
                                   {"values", jsonList({lists["crl"]})}});
        EXPECT_EQ(verify(certificate, 3), code) << errorText();
    }
}

TEST_F(Validation, AnIndirectListsEntryIsAboutTheCaThatItNames) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    addSubCa("lists", kSubCa);
    authority.writeClientConfiguration(home());
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    const std::string ca = authority.text("ca_dn");
    // No CA of this name is created; an entry's meaning depends on issuer and serial number
    // together. In the third row the entry for the root names this CA, the next entry inherits it,
    // and the certificate's number counts for "cn=Other": a pass. With the real CA's name in the
    // same place, the fifth row gives 1525.
    const char* other = "cn=Other,o=Quillmark,c=KR";
    // Without a name of its own an entry is about the CA of the entry before, else the list's.
    const std::pair<Json::Value, int> cases[] = {
        {jsonList({listEntry(certificate)}), 0},
        {jsonList({listEntry(certificate, other)}), 0},
        {jsonList({listEntry(authority.root(), other), listEntry(certificate)}), 0},
        {jsonList({listEntry(certificate, ca.c_str())}), 1525},
        {jsonList({listEntry(authority.root(), ca.c_str()), listEntry(certificate)}), 1525},
    };
    for (const auto& [entries, code] : cases) {
        authority.call("publish_lists",
                       {{"issuer", "lists"}, {"indirect", true}, {"entries", entries}});
        EXPECT_EQ(verify(certificate, 3), code) << entries.toStyledString() << errorText();
    }
}

// A list of the named CRL issuer that does not say it is indirect is about its own certificates:
// served in place of the indirect one, it must not clear a revoked certificate of another CA.
TEST_F(Validation, AnotherCasListThatIsNotIndirectClearsNothing) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    addSubCa("lists", kSubCa);
    authority.writeClientConfiguration(home());
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    const Json::Value entries = jsonList({listEntry(certificate, authority.text("ca_dn").c_str())});
    // The direct list is published without entries, so a client that believed it would pass the
    // certificate. The 1530 shows that its silence is not taken for an answer, while the indirect
    // list at the same address gives 1525.
    for (const auto& [indirect, code] : {std::pair{true, 1525}, {false, 1530}}) {
        authority.call("publish_lists",
                       {{"issuer", "lists"},
                        {"indirect", indirect},
                        {"entries", indirect ? entries : Json::Value(Json::arrayValue)}});
        EXPECT_EQ(verify(certificate, 3), code) << indirect << errorText();
    }
}

TEST_F(Validation, AnIndirectListsIssuerMayStandAnywhereInTheCallersCaList) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    // The list's issuer is not on the user's path and comes from the caller's list, so no
    // configuration is written for it here.
    const kit::Certificate listIssuer(addSubCa("lists", kSubCa));
    authority.call("publish_lists", {{"issuer", "lists"}, {"indirect", true}});
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    const kit::Certificate root(authority.root());
    const kit::Certificate ca(authority.ca());
    for (const auto& cas : {std::vector{root, ca, listIssuer}, std::vector{root, listIssuer, ca}}) {
        CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(cas)));
        EXPECT_EQ(verify(certificate, 3), 0) << errorText();
    }
}

// Two CA certificates of the list issuer's name with other keys, as after a key change: the one
// whose key signed the list answers, wherever each stands in the caller's CA list.
TEST_F(Validation, OfNamesakesInTheCallersCaListTheListsSignerAnswers) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    const kit::Certificate namesake(addSubCa("namesake", kSubCa));
    const kit::Certificate listIssuer(addSubCa("lists", kSubCa));
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    authority.call(
        "publish_lists",
        {{"issuer", "lists"},
         {"indirect", true},
         {"entries", jsonList({listEntry(certificate, authority.text("ca_dn").c_str())})}});
    const kit::Certificate root(authority.root());
    const kit::Certificate ca(authority.ca());
    // 1525 can come only from a list that was read, and so only from the right key. Stopping at
    // the first certificate of the fitting name would fail for the order with the namesake in
    // front.
    for (const auto& cas : {std::vector{root, ca, namesake, listIssuer},
                            std::vector{root, ca, listIssuer, namesake}}) {
        CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(cas)));
        EXPECT_EQ(verify(certificate, 3), 1525) << errorText();
    }
}

// Of two such namesakes neither validates: one may not sign lists, the other has expired. The
// answer is that of the one that a path builder tries first, the one still valid, whatever the
// order of the caller's CA list.
TEST_F(Validation, OfNamesakesThatAllFailTheAnswerIsTheSameInEveryOrder) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    const kit::Certificate unfit(addSubCa("unfit", kSubCa, {{"usage", "certificates_only"}}));
    const kit::Certificate expired(addSubCa("lists", kSubCa, {{"days", jsonList({-30, -1})}}));
    // The list is signed by the expired namesake, yet the expected code belongs to the other: 1519
    // is the answer to an unfit usage, whereas an expired certificate gets 1518 in the tests
    // above.
    authority.call("publish_lists", {{"issuer", "lists"}, {"indirect", true}});
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    const kit::Certificate root(authority.root());
    const kit::Certificate ca(authority.ca());
    for (const auto& cas :
         {std::vector{root, ca, unfit, expired}, std::vector{root, ca, expired, unfit}}) {
        CLTK_CERT_SetCaPubs(ctx, Input(kit::makeCaList(cas)));
        EXPECT_EQ(verify(certificate, 3), 1519) << errorText();
    }
}

TEST_F(Validation, AListIsNotUsedWhenItsSignerMayNotSignListsOrItIsNotUnderstood) {
    addSubCa("unfit", "cn=Unfit,o=Quillmark,c=KR", {{"usage", "certificates_only"}});
    EXPECT_EQ(verify(issue({{"issuer", "unfit"}}), 3), 1530) << errorText();

    // As OpenSSL, a list whose extensions other than the key identifier and the issuing point, or
    // whose entries' extensions other than the certificate issuer, are critical: a number, an
    // issuer's other name, a delta's place, the issuer's access; a reason, a hold instruction and
    // an invalidity date, in an entry about another certificate.
    const Bytes certificate = issue();
    const Bytes other = issue();
    // Identifier, value in hex, critical flag and expected code. Where an extension appears twice
    // the value is the same in both rows, so the flag alone turns 0 into 1530.
    const std::tuple<const char*, const char*, bool, int> cases[] = {
        {"1.2.3.4", "0500", false, 0},
        {"1.2.3.4", "0500", true, 1530},
        {"2.5.29.20", "020101", false, 0},
        {"2.5.29.20", "020101", true, 1530},
        {"2.5.29.18", "3003820161", true, 1530},
        {"2.5.29.46", "3010300ea00ca00a8608687474703a2f2f78", false, 0},
        {"2.5.29.46", "3010300ea00ca00a8608687474703a2f2f78", true, 1530},
        {"1.3.6.1.5.5.7.1.1", "3016301406082b060105050730028608687474703a2f2f78", true, 1530},
    };
    for (const auto& [oid, value, critical, code] : cases) {
        const Json::Value extension = jsonList({oid, critical, toJson(hex(value))});
        authority.call("publish_lists", {{"extensions", jsonList({extension})}});
        EXPECT_EQ(verify(certificate, 3), code) << oid << critical << errorText();
    }
    const std::tuple<const char*, const char*> entryCases[] = {
        {"2.5.29.21", "0a0101"},
        {"2.5.29.23", "06072a8648ce380201"},
        {"2.5.29.24", "180f32303236313233303030303030305a"},
    };
    for (const auto& [oid, value] : entryCases) {
        // The entry concerns the other certificate, yet a critical extension in it spoils the list
        // for this one too: what is not understood might change how the rest is to be read.
        for (const bool critical : {false, true}) {
            Json::Value entry = listEntry(other);
            entry["extensions"] = jsonList({jsonList({oid, critical, toJson(hex(value))})});
            authority.call("publish_lists", {{"entries", jsonList({entry})}});
            EXPECT_EQ(verify(certificate, 3), critical ? 1530 : 0) << oid << errorText();
        }
    }
}

// RFC 5280, 6.3.3 (f): the list's issuer needs a valid path and cRLSign, not cA.
TEST_F(Validation, AnIndirectListsIssuerNeedNotBeACa) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    // This certificate may sign lists but is not a CA, so a check that treated it like a CA on the
    // path would refuse it.
    const Bytes listIssuer = addSubCa("lists", kSubCa, {{"usage", "lists_only"}});
    authority.writeClientConfiguration(home());
    authority.call("publish_lists", {{"issuer", "lists"}, {"indirect", true}});
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    EXPECT_EQ(verify(certificate, 3), 0) << errorText();
    authority.call(
        "publish_lists",
        {{"issuer", "lists"},
         {"indirect", true},
         {"entries", jsonList({listEntry(certificate, authority.text("ca_dn").c_str())})}});
    EXPECT_EQ(verify(certificate, 3), 1525) << errorText();

    // Its own revocation is in its issuer's CRL, not in the ARL.
    authority.call("publish_lists", {{"issuer", "lists"}, {"indirect", true}});
    EXPECT_EQ(verify(certificate, 3), 0) << errorText();
    // The list itself is empty at this point, so the 1525 that follows is about its issuer. The
    // text is the one for an ordinary certificate, not the one for a revoked CA.
    authority.revoke(listIssuer);
    EXPECT_EQ(verify(certificate, 3), 1525) << errorText();
    EXPECT_THAT(errorText(), HasSubstr("폐지된 인증서입니다."));
}

TEST_F(Validation, AnIndirectListsIssuerIsValidatedButNotForEver) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    const Bytes listIssuer = addSubCa("lists", kSubCa);
    // The status of this CA is to be read from a list whose issuer is the same CA, so validating
    // the list's issuer would lead back to the same question. The last expectation requires this
    // to end in an error, 1517, and not in endless recursion.
    addSubCa("loop", "cn=Loop,c=KR", {{"crl_issuer", "cn=Loop,c=KR"}});
    authority.writeClientConfiguration(home());

    authority.call("publish_lists", {{"issuer", "lists"}, {"indirect", true}});
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    EXPECT_EQ(verify(certificate, 3), 0) << errorText();
    EXPECT_THAT(takeTrace(), HasSubstr("Indirect CRL의 발급자 인증서 검증하기"));
    // The list does not name the user's certificate; the 1525 comes from validating the list's
    // issuer, which has a status of its own.
    authority.revoke(listIssuer);
    EXPECT_EQ(verify(certificate, 3), 1525);

    EXPECT_EQ(verify(issue({{"crl_issuer", "cn=Loop,c=KR"}}), 3), 1517);
}

// RFC 5280, 6.3.3 (f): the list's issuer must lead to the certificate's own root, however trusted
// another.
TEST_F(Validation, AnIndirectListsIssuerUnderAnotherRootIsRefused) {
    const Json::Value url = jsonList({authority.text("http_url") + "/crl/lists.crl"});
    // Both roots are trusted, so the list's issuer has a valid path of its own. The refusal must
    // come from comparing its root with that of the user's certificate.
    trust(addCa("other", "cn=Other,o=KISA,c=KR"));
    addCa("lists", kSubCa, {{"issuer", "other"}});
    authority.writeClientConfiguration(home());
    authority.call("publish_lists", {{"issuer", "lists"}, {"indirect", true}});
    const Bytes certificate = issue({{"crl_urls", url}, {"crl_issuer", kSubCa}});
    EXPECT_EQ(verify(certificate, 3), 1511) << errorText();
    // Places the 1511 in the revocation step; the path of the certificate itself was accepted.
    EXPECT_THAT(errorText(), HasSubstr("폐지 여부 확인 - "));
}

TEST_F(Validation, OnlyTheTrustedRootsOwnTrustListVouchesForAnother) {
    const Bytes other = addCa("other", "cn=Other,o=KISA,c=KR");
    // Has the trusted root's name but not its key, so it shows whether the comparison goes by
    // name.
    const Bytes namesake = addCa("namesake", authority.text("root_dn"));
    const Bytes certificate = issue({{"issuer", "other"}});
    // The default roots go to the front, and a case that gives its own adds a second pair behind
    // them. The row with the namesake, which expects 1511, relies on the later pair prevailing.
    const auto list = [&](Arguments arguments) {
        arguments.emplace(arguments.begin(), "roots", jsonList({toJson(other)}));
        return authority.call("make_trust_list", arguments);
    };
    // A list that carries the real root beside its actual signer's certificate. The root's
    // presence must not count: the signature has to be the root's own, else 1516.
    const auto forged = [&](const char* signer, const Bytes& own) {
        return list(
            {{"signer", signer}, {"carried", jsonList({toJson(authority.root()), toJson(own)})}});
    };
    Bytes damaged = bytesOf(list({}));
    damaged.back() ^= 1;
    const std::pair<Json::Value, int> cases[] = {
        {list({}), 0},
        {list({{"digest", "sha256"}}), 0},
        {list({{"roots", jsonList({toJson(namesake)})}}), 1511},
        {toJson(damaged), 1512},
        {list({{"usage", "1.2.3"}}), 1512},
        {list({{"days", jsonList({1, 2})}}), 1513},
        {list({{"days", jsonList({-2, -1})}}), 1514},
        {list({{"carried", jsonList({})}}), 1515},
        {list({{"signer", "other"}}), 1516},
        {forged("other", other), 1516},
        {forged("namesake", namesake), 1516},
        {list({{"digest", "sha512"}}), 5007},
    };
    for (const auto& [value, code] : cases) {
        publishTrustLists({value});
        EXPECT_EQ(verify(certificate, 0), code) << errorText();
        // Neither 0 nor 1, so that a call which fails without setting its answer can be told from
        // one that says no.
        char listed = 2;
        // That a root is not listed is a verdict for verify, 1511, but an ordinary answer here:
        // the call succeeds and sets 0. The other failures return the same code from both calls
        // and leave the 2 in place.
        EXPECT_EQ(CLTK_UTIL_IsTrustCert(ctx, Input(authority.root()), Input(other), &listed),
                  code == 1511 ? 0 : code);
        EXPECT_EQ(listed, code == 0 ? 1 : code == 1511 ? 0 : 2);
    }
    // A list that is refused does not end the search, as the valid one beside it still vouches for
    // the root.
    publishTrustLists({list({{"signer", "other"}}), list({})});
    EXPECT_EQ(verify(certificate, 0), 0);

    // A first list that is silent about the root leaves the answer to the next one.
    const auto silentAbout = [&](const char* digest) {
        // The digest varies so that two silent lists are distinct: a directory attribute does not
        // hold the same value twice.
        return list({{"roots", jsonList({toJson(namesake)})}, {"digest", digest}});
    };
    const Json::Value silent = silentAbout("sha1");
    for (const auto& [second, expected] : {std::pair{list({}), 1}, {silentAbout("sha256"), 0}}) {
        publishTrustLists({silent, second});
        char listed = 2;
        EXPECT_EQ(CLTK_UTIL_IsTrustCert(ctx, Input(authority.root()), Input(other), &listed), 0)
            << errorText();
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(Validation, TheRootSearchGoesOnFromTheRealIssuer) {
    addSubCa("real", kSubCa);
    addCa("stranger", "cn=Stranger,c=KR");
    // Shares the real issuer's name but leads to a stranger's root. A search that went by name
    // alone could end there, so the root returned shows which of the two was followed.
    addCa("namesake", kSubCa, {{"issuer", "stranger"}});
    ASSERT_EQ(CLTK_UTIL_GetRootCert(ctx, Input(issue({{"issuer", "real"}})), &out), 0)
        << errorText();
    EXPECT_EQ(out.bytes(), ByteString(authority.root()));

    // With a bit of the signature changed neither candidate of the issuer's name can be shown to
    // have signed the certificate, and the call reports 6018 without a root.
    Bytes forged = issue();
    forged.back() ^= 1;
    EXPECT_EQ(CLTK_UTIL_GetRootCert(ctx, Input(forged), &out), 6018);
}

TEST_F(Validation, ThePathIsHandedOutAndGoesIntoSignedMessages) {
    const auto signer = authority.issue();
    ASSERT_EQ(CLTK_UTIL_GetCertPath(ctx, Input(signer.certificate), &out), 0);
    // The path starts with the root and leaves out the certificate that was asked about.
    EXPECT_EQ(out.bytes(), der::sequence({authority.root(), authority.ca()}));
    ASSERT_EQ(CLTK_CMS_SignData(ctx, 0x08, Input(signer.certificate), Input(signer.key),
                                text("abc"), 1, &out),
              0);
    // The three are the two of the path and the signer's own.
    EXPECT_EQ(kit::SignedData::decode(out.view()).certificates().size(), 3U);
}

}  // namespace
}  // namespace test::online

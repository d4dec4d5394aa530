// Verdicts on certificates of the practice authority, whose lists come from its slapd.
#include <gtest/gtest.h>

#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/util/lib_ldap.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "tests/pkitoolkit/x509/samples.h"

namespace {

using QMPKI::X509Certificate;
using test::certificateOf;
using test::Holder;
using test::jsonList;
using test::withLastBitFlipped;

// Takes the statement as variable arguments, because commas inside its braces would otherwise
// split it into several.
#define EXPECT_REFUSAL(code, text, ...) \
    EXPECT_FAILURE(KCertificateValidationException, code, text, __VA_ARGS__)

// Gives each test its own practice authority. Tests change what its directory publishes and then
// ask the toolkit for a verdict, so the order of publishing and validating matters throughout.
class Validation : public testing::Test {
protected:
    // The directory entry that holds the CA's revocation list. The cache names its file after the
    // same entry, which lets the tests plant a list there.
    std::string listEntry() const { return "ou=dp-ca," + pki.text("ca_dn"); }
    std::filesystem::path cacheFile() const { return "cache/" + listEntry() + ".crl"; }

    // The days count from now: -9 to -1 gives a list that has expired, -1 to 7 a current one. The
    // list is put in the directory as well as returned, so a later call replaces what an earlier
    // one published.
    ByteArray publishCrl(int fromDay, int toDay) {
        const auto lists = pki.call("publish_lists", {{"days", jsonList({fromDay, toDay})}});
        return ByteArray(test::bytesOf(lists["crl"]));
    }

    // Replaces the values of the attribute. An empty list of values leaves nothing to fetch, which
    // is how withdrawCrl works.
    void publish(const std::string& dn, const char* attribute,
                 std::initializer_list<platform::ByteView> values) {
        Json::Value list(Json::arrayValue);
        for (const platform::ByteView value : values) {
            list.append(test::toJson(value));
        }
        pki.call("publish", {{"dn", dn}, {"attribute", attribute}, {"values", list}});
    }

    void withdrawCrl() { publish(listEntry(), "certificateRevocationList;binary", {}); }

    // Keeps the order of the addresses, which decides which one is asked. With none, the
    // certificate has no distribution point field.
    Holder issueWithPoints(std::initializer_list<Json::Value> urls) {
        return pki.issue({{"crl_urls", jsonList(urls)}});
    }

    test::PracticePki pki;
};

TEST_F(Validation, AcceptsAGoodCertificateItsCaAndItsRoot) {
    EXPECT_TRUE(pki.issue().certificate.validate());
    EXPECT_TRUE(pki.issue({{"digest", "sha1"}, {"usage", "km"}}).certificate.validateEx());
    EXPECT_TRUE(certificateOf(pki.ca()).validate());
    EXPECT_TRUE(certificateOf(pki.root()).validate());
}

TEST_F(Validation, RefusesOutsideTheValidityPeriod) {
    const Holder expired = pki.issue({{"days", jsonList({-9, -1})}});
    const Holder early = pki.issue({{"days", jsonList({1, 9})}});

    EXPECT_REFUSAL(3012, expired.certificate.getNotAfter(), expired.certificate.validate());
    // The short check looks at the dates too, although it leaves out revocation.
    EXPECT_REFUSAL(3011, early.certificate.getNotBefore(), early.certificate.fastValidate());
}

TEST_F(Validation, RefusesForgeriesAndStrangers) {
    const Holder good = pki.issue();
    X509Certificate renamed = good.certificate;
    renamed.setSubjectDN("cn=Mallory,o=Quillmark,c=KR");
    X509Certificate tampered = good.certificate;
    // Changes the decoded structure directly, past the setters, so that a signature check relying
    // on stored bytes alone would not notice.
    tampered.getRawCertificate()->get_tbsCertificate().set_serialNumber(OssHugeInt(7));
    // The namesake has the name of the real CA but another key. Its certificates find the real CA
    // as issuer and fail at the signature, while those of the stranger fail earlier because no
    // issuer of that name is known.
    pki.call("add_ca", {{"label", "namesake"}, {"subject", pki.text("ca_dn")}});
    pki.call("add_ca", {{"label", "stranger"}, {"subject", "cn=Stranger,o=Quillmark,c=KR"}});

    for (const X509Certificate& forged :
         {certificateOf(withLastBitFlipped(good.der)), renamed, tampered,
          pki.issue({{"issuer", "namesake"}}).certificate}) {
        EXPECT_FAILURE(PKIException, 3009, "서명 검증에 실패", forged.validate());
    }
    EXPECT_FAILURE(PKIException, 2010, "발급자('cn=Stranger,o=Quillmark,c=KR')",
                   pki.issue({{"issuer", "stranger"}}).certificate.validate());
}

TEST_F(Validation, DemandsACriticalKeyUsage) {
    // The usage "root" leaves the key usage out, so the second certificate can get one through its
    // extensions that differs in not being critical.
    const Json::Value notCritical =
        jsonList({jsonList({"2.5.29.15", false, test::toJson(test::hex("030206C0"))})});
    const Holder without = pki.issue({{"usage", "root"}});
    const Holder lax = pki.issue({{"usage", "root"}, {"extensions", notCritical}});

    EXPECT_REFUSAL(3007, "KeyUsage 필드가 없습니다", without.certificate.validate());
    EXPECT_REFUSAL(3008, "Critical이 아닙니다", lax.certificate.fastValidate());
}

TEST_F(Validation, DemandsAPolicyThatIsAllowedBelowTheRoot) {
    // Switches off the authority's own policy first, so the certificate carries just the policies
    // given here.
    const auto withPolicies = [&](const char* der) {
        const Json::Value extension = jsonList({"2.5.29.32", false, test::toJson(test::hex(der))});
        return pki.issue({{"policy", Json::nullValue}, {"extensions", jsonList({extension})}});
    };
    // Contains 1.2.3 and then 1.2.4. The refusal below names 1.2.4, and allowing that one is
    // enough.
    const Holder two = withPolicies("300C 300406022A03 300406022A04");
    const Holder none = pki.issue({{"policy", Json::nullValue}});

    EXPECT_REFUSAL(3014, "'1.2.4'는 허용된 정책이 아닙니다", two.certificate.validate());
    // The colon parts a policy from its name and the bar parts the entries, and blanks in a policy
    // count as dots: "1 2 4:name|1.2.9" allows 1.2.4 and 1.2.9. The policies are set for the root
    // but found through the CA below it.
    PKIToolKitMain::setInitialPolicies(pki.text("root_dn").c_str(), "1 2 4:name|1.2.9", ':', '|');
    EXPECT_TRUE(two.certificate.validate());
    EXPECT_TRUE(PKIToolKitMain::hasInitialPolicies(pki.text("ca_dn").c_str(), "1.2.9"));
    // Policies are compared as a whole. The beginning of an allowed one is not enough.
    EXPECT_FALSE(PKIToolKitMain::hasInitialPolicies(pki.text("ca_dn").c_str(), "1.2"));

    // Without the root in the list the chain ends at the CA, for which no policies were set.
    CAList::load(test::bundleOf({pki.ca()}));
    EXPECT_FAILURE(PKIException, 2010, "최상위 DN=cn=PracticeCA", two.certificate.fastValidate());
    PKIToolKitMain::setAllowAnyPolcies(true);
    EXPECT_TRUE(two.certificate.fastValidate());
    // Allowing every policy doesn't lift the demand that there is one.
    EXPECT_REFUSAL(3013, "정책 필드가 없습니다", none.certificate.fastValidate());
}

TEST_F(Validation, RefusesARevokedCertificateWithItsReason) {
    const Holder stolen = pki.issue({{"long_serial", true}});
    const Holder dropped = pki.issue();
    pki.revoke(stolen.der, "keyCompromise");
    pki.revoke(dropped.der, "unspecified");
    // Switches off the check of the CA against the root's list, so the verdicts below come from
    // the CA's list.
    PKIToolKitMain::setARLValidation(false);

    EXPECT_REFUSAL(3015, "폐지사유(keyCompromise:1)", stolen.certificate.validate());
    EXPECT_REFUSAL(3015, "폐지사유(unspecified:0)", dropped.certificate.validate());
    EXPECT_REFUSAL(3015,
                   std::string("인증서 검증에 실패하였습니다. 폐지된 인증서입니다. 시리얼(") +
                       stolen.certificate.getSerialNumber(),
                   stolen.certificate.validateCRL());
    // The short check doesn't consult the list, so it accepts even a revoked certificate.
    EXPECT_TRUE(stolen.certificate.fastValidate());
    // The list that names two revoked certificates must not count against a third.
    EXPECT_TRUE(pki.issue().certificate.validate());
}

TEST_F(Validation, RefusesWhatARevokedCaIssued) {
    const Holder holder = pki.issue();
    const X509Certificate ca = certificateOf(pki.ca());
    pki.revoke(pki.ca(), "cACompromise");
    // The serial number is the CA's, not the holder's: the message has to say which certificate of
    // the chain was revoked.
    const std::string text =
        std::string("폐지된 인증기관 인증서입니다. 시리얼(") + ca.getSerialNumber() + ")";

    EXPECT_REFUSAL(3015, text, holder.certificate.validate());
    EXPECT_REFUSAL(3015, text, ca.validate());
    // A root's list is read from the ARL attribute in either mode.
    EXPECT_REFUSAL(3015, "cACompromise:2", ca.validateCRL());
    PKIToolKitMain::setARLValidation(false);
    // With that check off, the revoked CA goes unnoticed and its certificate for the holder
    // passes.
    EXPECT_TRUE(holder.certificate.validate());
}

TEST_F(Validation, RefusesWithoutAGenuineAndCurrentList) {
    const Holder holder = pki.issue();

    publishCrl(-9, -1);
    EXPECT_REFUSAL(3018, "CRL 검증에 실패하였습니다. CRL의 유효기간",
                   holder.certificate.validate());
    // The inner call runs first and publishes a good list. Its damaged copy then takes the place
    // of the good one, so the dates are right and the signature alone is wrong.
    publish(listEntry(), "certificateRevocationList;binary",
            {withLastBitFlipped(publishCrl(-1, 7))});
    EXPECT_REFUSAL(3017, "CRL의 서명 검증에 실패", holder.certificate.validate());
    withdrawCrl();
    EXPECT_FAILURE(PKIException, 1012, "CRL을 가져오는데 실패", holder.certificate.validate());
    // The output already has content, which must not be mistaken for a fetched list when the
    // directory has none.
    ByteArray leftOver("left over");
    EXPECT_FAILURE(LDAPException, 1012, "", holder.certificate.fetchCRL(nullptr, &leftOver, false));
    // The CA's own list is still withdrawn at this point. That the complaint is about the ARL
    // shows that the CA is checked before the holder's certificate.
    pki.call("publish_lists", {{"issuer", "root"}, {"days", jsonList({-9, -1})}});
    EXPECT_REFUSAL(3018, "ARL 검증에 실패하였습니다. ARL의 유효기간",
                   holder.certificate.validate());
}

// A name relative to the list's issuer.
Json::Value relative(const char* rdn) {
    Json::Value name(Json::objectValue);
    name["relative"] = rdn;
    return name;
}

TEST_F(Validation, AListAboutOtherCertificatesDoesNotClearThisOne) {
    const Holder holder = pki.issue();
    const std::string mirror = "ldap://mirror.example/";
    const std::string other = "ou=dp2," + pki.text("ca_dn");
    // The flag tells whether the list covers the holder's certificate, whose point is listEntry().
    // The server in an address doesn't matter, but the entry does: "OU=DP-ca,%20" matches once it
    // is unescaped and compared without regard to case and blanks, while an address without an
    // entry matches nothing. A delta list, a list for CAs or one limited to some reasons can't
    // clear the certificate. The last case names all eight reasons and so counts as complete.
    const std::pair<test::PracticePki::Arguments, bool> cases[] = {
        {{{"point", listEntry()}, {"only", "users"}}, true},
        {{{"point", mirror + listEntry() + "?certificateRevocationList"}}, true},
        {{{"point", mirror + "OU=DP-ca,%20" + pki.text("ca_dn")}}, true},
        {{{"point", mirror + other}}, false},
        {{{"point", other}}, false},
        {{{"point", mirror}}, false},
        {{{"point", relative("ou=dp-ca")}}, true},
        {{{"point", relative("ou=dp2")}}, false},
        {{{"delta", true}}, false},
        {{{"point", listEntry()}, {"only", "cas"}}, false},
        {{{"point", listEntry()}, {"reasons", jsonList({"keyCompromise", "superseded"})}}, false},
        {{{"reasons", jsonList({"keyCompromise", "cACompromise", "affiliationChanged", "superseded",
                                "cessationOfOperation", "certificateHold", "privilegeWithdrawn",
                                "aACompromise"})}},
         true},
    };
    // Each round replaces the published list, so the cases don't depend on one another. A list
    // that doesn't cover the certificate must lead to a refusal, since its silence proves nothing.
    for (const auto& [options, covers] : cases) {
        SCOPED_TRACE(testing::PrintToString(options));
        pki.call("publish_lists", options);
        if (covers) {
            EXPECT_TRUE(holder.certificate.validate());
        } else {
            EXPECT_REFUSAL(3017, "", holder.certificate.validate());
        }
    }
}

TEST_F(Validation, APointNamedRelativeToTheListsIssuerIsThatIssuersEntry) {
    // The list is fetched from here, while the first point of each certificate is the one that
    // names the list's scope. The two needn't agree.
    const std::string url = pki.text("ldap_url") + "/" + listEntry();
    // The relative name is completed with the name of the list's issuer, so ou=dp-x stands for
    // "ou=dp-x," followed by the CA's name. The second certificate gives that full name as the CRL
    // issuer and leaves its point unnamed.
    const Holder holder = pki.issue({{"crl_urls", jsonList({relative("ou=dp-x"), url})}});
    const Holder viaIssuer =
        pki.issue({{"crl_urls", jsonList({Json::Value(Json::objectValue), url})},
                   {"crl_issuer", "ou=dp-x," + pki.text("ca_dn")}});
    pki.call("publish_lists", {{"point", relative("ou=dp-x")}});
    EXPECT_TRUE(holder.certificate.validate());
    EXPECT_TRUE(viaIssuer.certificate.validate());
    // Changes nothing but the relative part, so the refusals come from the comparison of names and
    // not from fetching.
    pki.call("publish_lists", {{"point", relative("ou=dp-y")}});
    EXPECT_REFUSAL(3017, "", holder.certificate.validate());
    EXPECT_REFUSAL(3017, "", viaIssuer.certificate.validate());
}

TEST_F(Validation, AListIsNotUsedWhenItsSignerMayNotSignListsOrItIsNotUnderstood) {
    const Holder holder = pki.issue();
    const auto extension = [](bool critical) {
        return jsonList({jsonList({"1.2.3.4", critical, test::toJson(test::hex("0500"))})});
    };
    // An unknown extension is harmless unless it is marked critical. Then the list is refused
    // under the same text as a bad signature.
    pki.call("publish_lists", {{"extensions", extension(false)}});
    EXPECT_TRUE(holder.certificate.validate());
    pki.call("publish_lists", {{"extensions", extension(true)}});
    EXPECT_REFUSAL(3017, "CRL의 서명 검증에 실패", holder.certificate.validate());

    const Json::Value unfit = pki.call("add_ca", {{"label", "unfit"},
                                                  {"subject", "cn=Unfit,o=Quillmark,c=KR"},
                                                  {"issuer", "root"},
                                                  {"usage", "certificates_only"}});
    // The unfit CA has to be known here. Otherwise its certificate would be refused for an unknown
    // issuer, and its list would never be looked at.
    CAList::load(test::bundleOf({pki.root(), pki.ca(), test::bytesOf(unfit)}));
    EXPECT_REFUSAL(3017, "CRL의 서명 검증에 실패",
                   pki.issue({{"issuer", "unfit"}}).certificate.validate());
}

// An entry is about the CA that it, or the entry before it, names in certificateIssuer, else about
// the list's issuer: another CA's certificate of the same serial number revokes nothing here.
TEST_F(Validation, AnEntryIsAboutTheCaThatItNames) {
    const Holder holder = pki.issue();
    const Holder other = pki.issue();
    // Leaves the issuer out when the text is empty, so that the entry falls under the rule above.
    const auto entry = [](const ByteArray& certificate, const std::string& issuer) {
        Json::Value value(Json::objectValue);
        value["certificate"] = test::toJson(certificate.view());
        if (!issuer.empty()) {
            value["issuer"] = issuer;
        }
        return value;
    };
    const std::string elsewhere = "cn=Other,o=Quillmark,c=KR";
    const std::string ca = pki.text("ca_dn");
    // The flag tells whether the certificate stays valid. In the third case the first entry names
    // the other CA and the second inherits that name, so the holder's serial number there is a
    // foreign one. The fifth has the same shape with the real CA and revokes.
    const std::pair<Json::Value, bool> cases[] = {
        {jsonList({entry(holder.der, "")}), false},
        {jsonList({entry(holder.der, elsewhere)}), true},
        {jsonList({entry(other.der, elsewhere), entry(holder.der, "")}), true},
        {jsonList({entry(holder.der, ca)}), false},
        {jsonList({entry(other.der, ca), entry(holder.der, "")}), false},
    };
    for (const auto& [entries, valid] : cases) {
        SCOPED_TRACE(entries.toStyledString());
        pki.call("publish_lists", {{"indirect", true}, {"entries", entries}});
        if (valid) {
            EXPECT_TRUE(holder.certificate.validate());
        } else {
            EXPECT_REFUSAL(3015, "폐지된 인증서입니다", holder.certificate.validate());
        }
    }
}

TEST_F(Validation, AnArlInTheCacheDoesNotHideARevocation) {
    const Holder holder = pki.issue();
    pki.revoke(holder.der, "keyCompromise");
    const auto lists = pki.call("publish_lists", {{"only", "cas"}});
    // Puts the complete list in the directory, while the one saved above covers CAs alone and goes
    // into the cache file.
    publishCrl(-1, 7);
    PKIToolKitMain::setCacheDir("cache");
    test::writeFile(cacheFile(), test::bytesOf(lists["arl"]));

    // The cached list is genuine but says nothing about users, so the first check refuses. It also
    // has to drop that list: the second check gets the directory's and finds the revocation.
    EXPECT_REFUSAL(3017, "", holder.certificate.validate());
    EXPECT_REFUSAL(3015, "keyCompromise", holder.certificate.validate());
}

TEST_F(Validation, TheRootsListMustBeAboutTheCertificateLookedUp) {
    const Holder holder = pki.issue();
    const std::string entry = "ou=dp-root," + pki.text("root_dn");
    // Issues directly below the root, with an address that names the attribute to read. The two
    // certificates thus share one entry but look in different places.
    const auto belowRoot = [&](const char* attribute) {
        const std::string url = pki.text("ldap_url") + "/" + entry + "?" + attribute;
        return pki.issue({{"issuer", "root"}, {"crl_urls", jsonList({url})}}).certificate;
    };
    const X509Certificate inArl = belowRoot("authorityRevocationList");
    const X509Certificate inCrl = belowRoot("certificateRevocationList");

    // The root's list is limited to CAs and to this entry. It serves the CA and whatever is
    // checked as an ARL, but not inCrl when that is checked as a CRL.
    pki.call("publish_lists", {{"issuer", "root"}, {"point", entry}, {"only", "cas"}});
    EXPECT_TRUE(holder.certificate.validate());
    EXPECT_TRUE(certificateOf(pki.ca()).validate());
    EXPECT_TRUE(inArl.validate());
    EXPECT_TRUE(inCrl.validateARL());
    EXPECT_REFUSAL(3017, "", inCrl.validateCRL());

    // The signature is good but the point is that of the CA's list, not of the root's, so the list
    // can't speak for the CA certificate. The list for users below fails for its scope instead.
    pki.call("publish_lists", {{"issuer", "root"}, {"point", listEntry()}});
    EXPECT_REFUSAL(3017, "", holder.certificate.validateARL());
    pki.call("publish_lists", {{"issuer", "root"}, {"only", "users"}});
    EXPECT_REFUSAL(3017, "", holder.certificate.validateARL());
}

TEST_F(Validation, AsksTheLastDistributionPoint) {
    // The unknown attribute after the question mark doesn't keep the list from being found.
    const std::string good = pki.text("ldap_url") + "/" + listEntry() + "?ignored";
    const char* dead = "ldap://127.0.0.1:1/c=KR";

    // The same two addresses in both orders: the dead one is harmless in front and fatal at the
    // end, so there is no falling back to an earlier point.
    EXPECT_TRUE(issueWithPoints({dead, good}).certificate.validate());
    EXPECT_FAILURE(LDAPException, 1011, "",
                   issueWithPoints({good, dead}).certificate.validateCRL());
    EXPECT_FAILURE(CRLDPNotExistException, 3003, "CRLDP 필드가 없습니다",
                   issueWithPoints({}).certificate.validateCRL());
    // An address whose port is not a number counts as no point at all. The message quotes it, so
    // the user can see what the certificate contains.
    EXPECT_FAILURE(CRLDPNotExistException, 3003, "\tldap://host:port/c=KR",
                   issueWithPoints({"ldap://host:port/c=KR"}).certificate.validateCRL());
}

TEST_F(Validation, UsesACachedListUntilItExpires) {
    const Holder holder = pki.issue();
    PKIToolKitMain::setCacheDir("cache");
    // The order matters: the current list is published last and stays in the directory, while the
    // expired one is kept for the cache file.
    const ByteArray expired = publishCrl(-9, -1);
    const ByteArray current = publishCrl(-1, 7);
    test::writeFile(cacheFile(), expired);

    EXPECT_TRUE(holder.certificate.validate());
    EXPECT_EQ(test::fileArray(cacheFile()), current);
    withdrawCrl();
    // Nothing is left in the directory, so this can pass only with the list that the check before
    // stored in the cache.
    EXPECT_TRUE(holder.certificate.validate());
    test::writeFile(cacheFile(), expired);
    // The complaint is about the expired list, not about the directory having none, which would be
    // 1012.
    EXPECT_REFUSAL(3018, "", holder.certificate.validate());

    // Without a list object nothing judges the cached one, and the directory is asked.
    test::writeFile(cacheFile(), current);
    // Ends one day later than the cached list, so the two differ and the comparison tells where
    // the result came from.
    const ByteArray newer = publishCrl(-1, 8);
    ByteArray fetched;
    holder.certificate.fetchCRL(nullptr, &fetched, false);
    EXPECT_EQ(fetched, newer);
}

TEST_F(Validation, ADamagedOrForgedCacheFileFailsOnce) {
    const Holder holder = pki.issue();
    PKIToolKitMain::setCacheDir("cache");

    test::writeFile(cacheFile(), "damaged");
    // The unreadable file is reported once and must not remain, or every later check would fail on
    // it. The next one fetches from the directory.
    EXPECT_FAILURE(ASN1DecodingException, 2001, "", holder.certificate.validateCRL());
    EXPECT_TRUE(holder.certificate.validate());
    // The long validity means that the dates can't expose this list, just the signature. The inner
    // call has also published the undamaged list, which lets the last check pass.
    test::writeFile(cacheFile(), withLastBitFlipped(publishCrl(-1, 999)));
    EXPECT_REFUSAL(3017, "", holder.certificate.validate());
    EXPECT_TRUE(holder.certificate.validate());
}

TEST_F(Validation, CachesNoListWhoseNameCouldLeaveTheFolder) {
    // One level deeper than the folder checked at the end, so that a file which climbed out of
    // "inner" would still be seen in "cache".
    PKIToolKitMain::setCacheDir("cache/inner");
    const ByteArray list = publishCrl(-1, 7);

    // A slash, a colon and two dots are each enough to keep a list out of the cache. The
    // certificates still pass, because the list is used straight from the directory.
    for (const std::string name : {"ou=/../../x", "ou=a:b", "ou=a..b"}) {
        const std::string dn = name + "," + pki.text("ca_dn");
        publish(dn, "certificateRevocationList;binary", {list});
        EXPECT_TRUE(issueWithPoints({pki.text("ldap_url") + "/" + dn}).certificate.validateCRL());
    }
    // Not even the cache folder may have been created, as no list was stored.
    EXPECT_FALSE(std::filesystem::exists("cache"));
}

TEST_F(Validation, TheDirectoryClientPicksAUserCertificateByItsUsage) {
    const Holder signing = pki.issue();
    const Holder keyManagement = pki.issue({{"usage", "km"}});
    const std::string dn = "cn=Kim," + pki.text("ca_dn");
    // Both certificates are values of one attribute in one entry, so the name can't tell them
    // apart and the key usage has to.
    publish(dn, "userCertificate;binary", {signing.der, keyManagement.der});
    CLibLdap directory;
    ByteArray found;

    // Searching before connect is an error of its own kind, different from finding nothing.
    EXPECT_FAILURE(InitializationException, 2007, "",
                   directory.searchUserCertByType(dn.c_str(), &found, kUserCertForSigning));
    directory.connect(pki.host(), std::stoi(pki.text("ldap_port")));
    EXPECT_EQ(directory.searchUserCertByType(dn.c_str(), &found, kUserCertForSigning), 0);
    EXPECT_EQ(found, signing.der);
    // The same output is used again, so the first result has to be replaced and not added to.
    directory.searchUserCertByType(dn.c_str(), &found, kUserCertForKeyManagement);
    EXPECT_EQ(found, keyManagement.der);
}

}  // namespace

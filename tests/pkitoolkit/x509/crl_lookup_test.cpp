// Look-ups in random revocation lists, against a pass over the list in its order and against
// OpenSSL's look-up on the same bytes.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/x509/crl.h"
#include "platform/c_handle.h"

namespace {

// Builds random signed lists and looks up serial numbers in three ways that must agree: through
// X509CRL, by a plain pass over the entries, and through OpenSSL. A Number becomes DER by way of
// OpenSSL, and both the text to look up and the expected answer come from its content octets. The
// revocation date carries an entry's index, so a look-up that gives back only a date still tells
// which entry answered. The shapes of the lists come from one seeded generator, so adding or
// moving a draw changes what follows it.
constexpr time_t kFirstDate = 1577836800;  // 2020-01-01; entry i was revoked i seconds later.

using Integer = platform::CHandle<ASN1_INTEGER, ASN1_INTEGER_free>;
using Name = platform::CHandle<X509_NAME, X509_NAME_free>;

Name nameOf(const char* commonName) {
    Name name(X509_NAME_new());
    X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return name;
}

// A number as its sign and its magnitude's octets.
struct Number {
    bool negative = false;
    std::vector<unsigned char> magnitude;

    // A zero BIGNUM takes no sign, so a negative Number with an empty or all-zero magnitude
    // becomes plain 0. Leading zero octets of the magnitude vanish here too.
    Integer integer() const {
        const platform::CHandle<BIGNUM, BN_free> number(
            BN_bin2bn(magnitude.data(), static_cast<int>(magnitude.size()), nullptr));
        BN_set_negative(number.get(), negative ? 1 : 0);
        return Integer(BN_to_ASN1_INTEGER(number.get(), nullptr));
    }

    // The DER content octets, as a certificate's text of its serial number shows them.
    std::vector<unsigned char> contents() const {
        const Integer value = integer();
        unsigned char* der = nullptr;
        const int size = i2d_ASN1_INTEGER(value.get(), &der);
        // Skips the tag and a length of one octet. Magnitudes start at 40 octets at most and gain
        // one or two for the sign, so the short form of the length is enough.
        const std::vector<unsigned char> octets(der + 2, der + size);  // Lengths below 128.
        OPENSSL_free(der);
        return octets;
    }

    // The positive number that the content octets make when read without a sign.
    Number unsignedForm() const {
        // -2 has the content octet FE, which read without a sign is 254, whose own contents are 00
        // FE. A number that is not negative comes back with the same value, and zero as an empty
        // magnitude.
        Number form{false, contents()};
        while (!form.magnitude.empty() && form.magnitude.front() == 0) {
            form.magnitude.erase(form.magnitude.begin());
        }
        return form;
    }
};

struct Entry {
    Number serial;
    const char* certificateIssuer;  // Null for none.
};

// The entries' certificateIssuer scope, as RFC 5280 gives it: the last one named so far.
std::vector<const char*> scopesOf(const std::vector<Entry>& entries) {
    // Entries that name none, Other, none, CA get the scopes null, Other, Other, CA. Null occurs
    // only ahead of the first named issuer.
    std::vector<const char*> scopes;
    const char* scope = nullptr;
    for (const Entry& entry : entries) {
        scope = entry.certificateIssuer != nullptr ? entry.certificateIssuer : scope;
        scopes.push_back(scope);
    }
    return scopes;
}

class RandomLists : public testing::Test {
protected:
    std::vector<unsigned char> signedList(const std::vector<Entry>& entries) {
        const platform::CHandle<X509_CRL, X509_CRL_free> list(X509_CRL_new());
        // Entry extensions, certificateIssuer among them, need version 2.
        X509_CRL_set_version(list.get(), X509_CRL_VERSION_2);
        X509_CRL_set_issuer_name(list.get(), nameOf("CA").get());
        const platform::CHandle<ASN1_TIME, ASN1_TIME_free> issued(
            ASN1_TIME_set(nullptr, kFirstDate));
        X509_CRL_set1_lastUpdate(list.get(), issued.get());
        // The encoding keeps the order of adding. Sorting the entries would put some of them under
        // another certificateIssuer.
        for (size_t index = 0; index < entries.size(); ++index) {
            X509_REVOKED* revoked = X509_REVOKED_new();
            X509_REVOKED_set_serialNumber(revoked, entries[index].serial.integer().get());
            const platform::CHandle<ASN1_TIME, ASN1_TIME_free> date(
                ASN1_TIME_set(nullptr, kFirstDate + static_cast<time_t>(index)));
            X509_REVOKED_set_revocationDate(revoked, date.get());
            if (const char* issuer = entries[index].certificateIssuer) {
                GENERAL_NAMES* names = GENERAL_NAMES_new();
                GENERAL_NAME* name = GENERAL_NAME_new();
                // Ownership moves step by step: the value takes over the X509_NAME, hence
                // release(), and names takes over name. Adding the extension only encodes names,
                // so they are freed here, whereas the list takes over the entry itself.
                GENERAL_NAME_set0_value(name, GEN_DIRNAME, nameOf(issuer).release());
                sk_GENERAL_NAME_push(names, name);
                X509_REVOKED_add1_ext_i2d(revoked, NID_certificate_issuer, names, 1, 0);
                GENERAL_NAMES_free(names);
            }
            X509_CRL_add0_revoked(list.get(), revoked);
        }
        X509_CRL_sign(list.get(), key_.get(), EVP_sha256());
        unsigned char* der = nullptr;
        const int size = i2d_X509_CRL(list.get(), &der);
        std::vector<unsigned char> bytes(der, der + size);
        OPENSSL_free(der);
        return bytes;
    }

    Number randomNumber() {
        // Many share their first eight octets, to make the leads alike.
        const size_t length = pick(41);
        Number number{pick(4) == 0, {}};
        // Each of the first eight octets is 0x5A half of the time. Otherwise a third are zero,
        // which also yields numbers with leading zeros and shorter values.
        for (size_t index = 0; index < length; ++index) {
            number.magnitude.push_back(
                index < 8 && pick(2) == 0
                    ? 0x5A
                    : static_cast<unsigned char>(pick(3) == 0 ? 0 : pick(256)));
        }
        if (!number.magnitude.empty() && pick(3) == 0) {
            // A high first bit: a positive number takes a leading zero octet.
            number.magnitude.front() |= 0x80;
        }
        return number;
    }

    // Gives 0 to bound - 1. The bound must be at least 1, since 0 - 1 wraps to the largest size_t;
    // callers check for an empty list first.
    size_t pick(size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
    }

    // The fixed seed repeats the same draws on each run, so a failing round can be run again.
    std::mt19937_64 random_{27};
    platform::CHandle<EVP_PKEY, EVP_PKEY_free> key_{EVP_EC_gen("P-256")};
};

// As the toolkit writes a name of one common name.
std::string dnText(const char* commonName) {
    return std::string("cn=") + commonName + ",";
}

// Which entry answers, by its revocation date, or none.
std::optional<size_t> entryFound(bool revoked, const QMPKI::DateTime& when) {
    // A date seven seconds after kFirstDate means entry 7. The date is read only after a hit.
    return revoked ? std::optional(static_cast<size_t>(when.getTime() - kFirstDate)) : std::nullopt;
}

std::string hexOf(const std::vector<unsigned char>& octets, bool lower) {
    std::string text;
    for (const unsigned char octet : octets) {
        // Two digits and the closing null. Leading zero octets stay in the text: 128 becomes 0080.
        char digits[3];
        std::snprintf(digits, sizeof digits, lower ? "%02x" : "%02X", octet);
        text += digits;
    }
    return text;
}

TEST_F(RandomLists, AnswerAsAPassInTheListsOrderAndAsOpenSsl) {
    const char* const kIssuers[] = {"CA", "Other"};
    for (int round = 0; round < 300; ++round) {
        std::vector<Entry> entries;
        // The first three rounds have 0, 1 and 2 entries, so the empty list is sure to be tried;
        // later ones have 1 to 120.
        const size_t count = round < 3 ? static_cast<size_t>(round) : 1 + pick(120);
        while (entries.size() < count) {
            // Equal serial numbers, and a certificateIssuer now and then.
            Number serial = !entries.empty() && pick(4) == 0 ? entries[pick(entries.size())].serial
                                                             : randomNumber();
            entries.push_back({serial, pick(12) == 0 ? kIssuers[pick(2)] : nullptr});
        }
        const std::vector<const char*> scopes = scopesOf(entries);
        const std::vector<unsigned char> der = signedList(entries);
        X509CRL ours;
        ours.decode(ByteArray(der.data(), static_cast<unsigned>(der.size())));
        // d2i_X509_CRL moves the pointer it is given, so it gets one of its own.
        const unsigned char* next = der.data();
        const platform::CHandle<X509_CRL, X509_CRL_free> theirs(
            d2i_X509_CRL(nullptr, &next, static_cast<long>(der.size())));
        ASSERT_TRUE(theirs);
        ASSERT_STREQ(ours.getIssuer(), dnText("CA").c_str());

        // DER has one form for each number.
        std::vector<std::vector<unsigned char>> listed;
        for (const Entry& entry : entries) {
            listed.push_back(entry.serial.contents());
        }
        std::vector<Number> asked;
        // Besides the listed number itself, its unsigned form and its opposite are asked for.
        // These may be absent from the list, which tries misses that lie close to a hit.
        for (const Entry& entry : entries) {
            asked.push_back(entry.serial);
            asked.push_back(entry.serial.unsignedForm());
            asked.push_back({!entry.serial.negative, entry.serial.magnitude});
        }
        for (int extra = 0; extra < 20; ++extra) {
            asked.push_back(randomNumber());
        }
        asked.push_back({});
        for (const Number& serial : asked) {
            const std::vector<unsigned char> contents = serial.contents();
            // The text carries no sign. FE may mean -2 or 254, so entries of either number fit,
            // while 00FE means 254 alone and must not find -2.
            const Number alike = serial.unsignedForm();
            const std::vector<unsigned char> alikeContents = alike.contents();
            std::string text = hexOf(contents, pick(2) == 0);
            text = pick(3) == 0 ? "0x" + text : text;
            SCOPED_TRACE(text);
            for (const char* issuer :
                 {static_cast<const char*>(nullptr), kIssuers[0], kIssuers[1]}) {
                std::optional<size_t> expected;
                size_t fitting = 0;
                for (size_t index = 0; index < entries.size(); ++index) {
                    // The list is that issuer's: an entry of no certificateIssuer is about it.
                    const bool inScope = issuer == nullptr || scopes[index] == nullptr ||
                                         std::string(scopes[index]) == issuer;
                    if (inScope && (listed[index] == contents || listed[index] == alikeContents)) {
                        // The first fit stays the expected one. Later fits are only counted:
                        // repeated numbers, or a pair such as -2 and 254.
                        expected = expected ? expected : std::optional(index);
                        ++fitting;
                    }
                }
                QMPKI::DateTime when;
                const bool revoked =
                    issuer == nullptr
                        ? ours.isRevoked(text.c_str(), &when, nullptr)
                        : ours.isRevoked(text.c_str(), dnText(issuer), &when, nullptr);
                ASSERT_EQ(entryFound(revoked, when), expected) << (issuer ? issuer : "any issuer");
                // OpenSSL holds an entry of no certificateIssuer to be about the list's issuer
                // alone. It looks up one number, and any of several equal entries may answer.
                if (issuer != kIssuers[0]) {
                    continue;
                }
                const platform::CHandle<X509, X509_free> certificate(X509_new());
                X509_set_issuer_name(certificate.get(), nameOf(issuer).get());
                std::optional<size_t> found;
                for (const Number* number : {&serial, &alike}) {
                    X509_set_serialNumber(certificate.get(), number->integer().get());
                    X509_REVOKED* entry = nullptr;
                    if (!found &&
                        X509_CRL_get0_by_cert(theirs.get(), &entry, certificate.get()) == 1) {
                        ASN1_TIME* date =
                            const_cast<ASN1_TIME*>(X509_REVOKED_get0_revocationDate(entry));
                        time_t seconds = 0;
                        std::tm fields{};
                        ASN1_TIME_to_tm(date, &fields);
                        // The fields are in UTC. mktime would read them as local time and shift
                        // the index.
                        seconds = timegm(&fields);
                        found = static_cast<size_t>(seconds - kFirstDate);
                    }
                }
                ASSERT_EQ(found.has_value(), expected.has_value()) << issuer;
                // OpenSSL is asked for serial before alike. With 254 at index 0 and -2 at index 1,
                // looking for -2 gives 1 there but 0 in the pass, so the index is compared only
                // where a single entry fits.
                if (fitting == 1) {
                    ASSERT_EQ(found, expected) << issuer;
                }
            }
        }
    }
}

}  // namespace

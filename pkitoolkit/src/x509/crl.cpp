#include "pkitoolkit/src/x509/crl.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "pkitoolkit/src/asn1/runtime/contents.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/extensions/basic_extension.h"
#include "pkitoolkit/src/x509/held_text.h"
#include "pkitoolkit/src/x509/names.h"
#include "pkitoolkit/src/x509/signed_object.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"X509CRL"};

constexpr const char* kReasonNames[] = {
    "unspecified",        "keyCompromise",      "cACompromise",
    "affiliationChanged", "superseded",         "cessationOfOperation",
    "certificateHold",    "privilegeWithdrawn", "aACompromise",
};

// Of the number in the DER of an ENUMERATED.
constexpr size_t kReasonOffset = 2;

// The entries of a list by serial number, made at the first look-up after a decoding, so that
// each look-up takes a binary search instead of a pass over the list.
class EntryIndex {
public:
    explicit EntryIndex(const QMPKI::RevokedCerts& entries) {
        const QMPKI::RevokedCertificate* scope = nullptr;
        uint32_t position = 0;
        for (const QMPKI::RevokedCertificate& entry : entries) {
            if (findExtension(entry.get_crlEntryExtensions(), extension_id::kCertificateIssuer) !=
                nullptr) {
                scope = &entry;
            }
            const std::string_view serial = entry.get_userCertificate().text();
            rows_.push_back({leadOf(serial), serial, position++, &entry, scope});
        }
        std::ranges::sort(rows_, [](const Row& a, const Row& b) {
            return std::tie(a.lead, a.serial, a.position) < std::tie(b.lead, b.serial, b.position);
        });
        leads_.reserve(rows_.size());
        for (const Row& row : rows_) {
            leads_.push_back(row.lead);
        }
    }

    struct Row {
        // The first eight content octets, big-endian, so that a search seldom reads the entry.
        uint64_t lead;
        std::string_view serial;  // The content octets.
        uint32_t position;
        const QMPKI::RevokedCertificate* entry;
        // The last entry up to this one that names a certificateIssuer; null for none.
        const QMPKI::RevokedCertificate* scope;
    };

    // The first entry of that hexadecimal serial number, in the order of the list, for which
    // `fits` holds; or null. A certificate's text shows the content octets, also of a negative
    // number, so the number is looked up both as an unsigned one and as written.
    template <typename Fits>
    const QMPKI::RevokedCertificate* first(const char* serial, Fits fits) const {
        // A leading zero byte, then the number's octets.
        std::array<uint8_t, kShortSerial + 1> buffer{};
        platform::ByteView octets = parseShort(serial, buffer);
        ByteArray parsed;
        std::string unsignedForm;
        if (octets.data() == nullptr) {
            parsed.fromHexString(serial);
            unsignedForm.assign(1, '\0');
            unsignedForm.append(platform::asText(parsed.view()));
            octets = parsed.view();
        }
        const platform::ByteView withZero =
            unsignedForm.empty() ? platform::ByteView(buffer.data(), octets.size() + 1)
                                 : platform::asBytes(unsignedForm);
        const std::string_view positive = platform::asText(asn1::shortestInteger(withZero));
        const std::string_view asWritten = platform::asText(octets);
        auto [one, oneEnd] = rowsOf(positive);
        auto [other, otherEnd] =
            asWritten == positive ? std::pair{oneEnd, oneEnd} : rowsOf(asWritten);
        // Both runs are in the list's order: merge them.
        while (one != oneEnd || other != otherEnd) {
            const bool takeOne =
                other == otherEnd || (one != oneEnd && one->position < other->position);
            const Row& row = takeOne ? *one++ : *other++;
            if (fits(row)) {
                return row.entry;
            }
        }
        return nullptr;
    }

private:
    using Rows = std::vector<Row>;

    static constexpr size_t kShortSerial = 32;

    // Zeros stand for octets past the end; the whole text decides between equal leads.
    static uint64_t leadOf(std::string_view serial) {
        uint64_t lead = 0;
        for (size_t index = 0; index < sizeof lead; ++index) {
            lead = (lead << 8U) |
                   (index < serial.size() ? static_cast<uint8_t>(serial[index]) : uint8_t{0});
        }
        return lead;
    }

    // The octets of a hexadecimal text of at most kShortSerial octets, as ByteArray::fromHexString
    // reads it, behind a zero byte in `buffer`; a null view for any other text.
    static platform::ByteView parseShort(const char* serial,
                                         std::array<uint8_t, kShortSerial + 1>& buffer) {
        std::string_view digits = serial != nullptr ? serial : "";
        if (digits.starts_with("0x") || digits.starts_with("0X")) {
            digits.remove_prefix(2);
        }
        const size_t length = (digits.size() + 1) / 2;
        if (serial == nullptr || length > kShortSerial) {
            return {};
        }
        const auto value = [](char digit) {
            return digit >= '0' && digit <= '9'   ? digit - '0'
                   : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                   : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                  : -1;
        };
        // An odd count of digits has a leading zero.
        size_t at = digits.size() % 2 == 0 ? 0 : 1;
        for (size_t index = 0; index < digits.size(); ++index, ++at) {
            const int digit = value(digits[index]);
            if (digit < 0) {
                return {};
            }
            buffer[1 + at / 2] = static_cast<uint8_t>(buffer[1 + at / 2] * 16 + digit);
        }
        return {buffer.data() + 1, length};
    }

    // The search runs over the leads alone, an eighth of the rows' size, so that a long list
    // costs fewer cache misses; only rows of the same lead are compared in full.
    std::pair<Rows::const_iterator, Rows::const_iterator> rowsOf(std::string_view serial) const {
        const uint64_t lead = leadOf(serial);
        const auto sameLead = std::ranges::equal_range(leads_, lead);
        const auto from = rows_.begin() + (sameLead.begin() - leads_.begin());
        const auto to = rows_.begin() + (sameLead.end() - leads_.begin());
        const auto found = std::ranges::equal_range(from, to, serial, std::less<>(), &Row::serial);
        return {found.begin(), found.end()};
    }

    Rows rows_;
    std::vector<uint64_t> leads_;  // Of rows_, in their order.
};

// Whether the certificateIssuer of that entry names the CA of DN text `issuerDn`.
bool namesIssuer(const QMPKI::RevokedCertificate& entry, const std::string& issuerDn) {
    const auto* named =
        findExtension(entry.get_crlEntryExtensions(), extension_id::kCertificateIssuer);
    const auto names =
        decodeDer<QMPKI::CertificateIssuer_PDU>(kLog, named->get_extnValue().bytes());
    return std::ranges::any_of(names, [&](const QMPKI::GeneralName& name) {
        const QMPKI::Name* directoryName = name.get_directoryName();
        return directoryName != nullptr && PKIName::textOf(*directoryName) == issuerDn;
    });
}

const QMPKI::RevokedCertificate* findEntry(const EntryIndex& index, const char* serial) {
    return index.first(serial, [](const EntryIndex::Row&) { return true; });
}

// RFC 5280, 5.3.3: an entry is about the CA that it or an earlier entry names in
// certificateIssuer, else about the list's issuer.
const QMPKI::RevokedCertificate* findEntry(const EntryIndex& index, const char* serial,
                                           const std::string& issuerDn) {
    return index.first(serial, [&](const EntryIndex::Row& row) {
        return row.scope == nullptr || namesIssuer(*row.scope, issuerDn);
    });
}

bool reportEntry(const QMPKI::RevokedCertificate* entry, QMPKI::DateTime* when,
                 CRL_REASON_FLAGS* reason) {
    if (entry == nullptr) {
        return false;
    }
    if (when != nullptr) {
        when->fromASN1Time(&entry->get_revocationDate());
    }
    const auto* code = findExtension(entry->get_crlEntryExtensions(), extension_id::kReasonCode);
    if (reason != nullptr && code != nullptr && code->get_extnValue().length() > kReasonOffset) {
        *reason = static_cast<CRL_REASON_FLAGS>(code->get_extnValue().bytes()[kReasonOffset]);
    }
    return true;
}

}  // namespace

class X509CRL_Impl {
public:
    const QMPKI::TBSCertList& tbs() const { return list.get_tbsCertList(); }

    // Gives the extension's value, or nothing, and returns whether it is critical.
    bool getExtension(const OssEncOID& id, ByteArray* out) const {
        if (tbs().get_crlExtensions() == nullptr) {
            kLog.fail<QMPKI::KCertificateValidationException>(
                kCrlExtensionsMissing, "CRL에 Extension 필드가 없습니다."_ko);
        }
        const QMPKI::Extension* extension = findExtension(tbs().get_crlExtensions(), id);
        if (out != nullptr) {
            out->assign(extension != nullptr ? extension->get_extnValue().bytes()
                                             : platform::ByteView());
        }
        return extension != nullptr && extension->critical_or_default() != 0;
    }

    // Made at the first look-up after a decoding; null without revokedCertificates.
    const EntryIndex* index() const {
        if (!entryIndex) {
            const QMPKI::RevokedCerts* entries = tbs().get_revokedCertificates();
            entryIndex.emplace(entries != nullptr
                                   ? std::optional<EntryIndex>(std::in_place, *entries)
                                   : std::nullopt);
        }
        return entryIndex->has_value() ? &**entryIndex : nullptr;
    }

    QMPKI::CertificateList list;
    mutable std::optional<std::optional<EntryIndex>> entryIndex;
    // As it was received; empty before the first decoding.
    ByteArray signedPart;
    std::string issuerText;
    std::string algorithmText;
};

X509CRL::X509CRL() : LogUtil(kLog), impl_(std::make_unique<X509CRL_Impl>()) {}

X509CRL::~X509CRL() = default;

void X509CRL::decode(const ByteArray& der) {
    impl_->list = decodeDer<QMPKI::CertificateList_PDU>(kLog, der);
    impl_->entryIndex.reset();
    impl_->signedPart.assign(elementsOf(der).at(0));
}

void X509CRL::decodeFile(const char* path) {
    ByteArray der;
    FileUtil::load(path, &der);
    decode(der);
}

const char* X509CRL::getIssuer() const {
    return hold(impl_->issuerText, PKIName::textOf(impl_->tbs().get_issuer()));
}

void X509CRL::getThisUpdate(QMPKI::DateTime* time) const {
    if (time != nullptr) {
        time->fromASN1Time(&impl_->tbs().get_thisUpdate());
    }
}

void X509CRL::getNextUpdate(QMPKI::DateTime* time) const {
    if (time != nullptr) {
        time->fromASN1Time(impl_->tbs().get_nextUpdate());
    }
}

const char* X509CRL::getSignatureAlgorithm() const {
    return hold(impl_->algorithmText,
                impl_->list.get_signatureAlgorithm().get_algorithm().getDotValNotation());
}

int X509CRL::getVersion() const {
    if (const int* version = impl_->tbs().get_version()) {
        return *version;
    }
    kLog.debug("version 값이 0입니다. : return -1"_ko);
    return -1;
}

bool X509CRL::getAuthorityKeyIdentifier(ByteArray* out) const {
    return impl_->getExtension(extension_id::kAuthorityKeyIdentifier, out);
}

bool X509CRL::getCRLNumber(ByteArray* out) const {
    return impl_->getExtension(extension_id::kCrlNumber, out);
}

bool X509CRL::getIssuingDistributionPoint(ByteArray* out) const {
    return impl_->getExtension(extension_id::kIssuingDistributionPoint, out);
}

const QMPKI::Extension* X509CRL::getExtension(const char* id) const {
    return findExtension(impl_->tbs().get_crlExtensions(), id);
}

const QMPKI::TBSCertList& X509CRL::getTBSCertList() const {
    return impl_->tbs();
}

bool X509CRL::isRevoked(const char* serial, QMPKI::DateTime* when, CRL_REASON_FLAGS* reason) const {
    const EntryIndex* index = impl_->index();
    if (index == nullptr) {
        kLog.debug("폐지된 인증서들이 없습니다. : return false"_ko);
        return false;
    }
    return reportEntry(findEntry(*index, serial), when, reason);
}

bool X509CRL::isRevoked(const char* serial, const std::string& issuerDn, QMPKI::DateTime* when,
                        CRL_REASON_FLAGS* reason) const {
    const EntryIndex* index = impl_->index();
    return index != nullptr && reportEntry(findEntry(*index, serial, issuerDn), when, reason);
}

const char* X509CRL::getReasonString(int reason) {
    return reason >= 0 && reason < std::ssize(kReasonNames) ? kReasonNames[reason] : "unknown";
}

bool X509CRL::verifySignature(const QMPKI::X509Certificate* issuer) const {
    if (impl_->signedPart.isEmpty()) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "검증할 인증서가 없습니다."_ko);
    }
    if (issuer == nullptr) {
        kLog.fail<QMPKI::InvalidParameterException>(
            kInvalidArgument, "CRL 발급자의 인증서가 설정되어 있지 않습니다."_ko);
    }
    RSAPublicKey key;
    issuer->getSubjectPublicKey(&key);
    return isValidSignature(kLog, impl_->list.get_signatureAlgorithm().get_algorithm(), key,
                            impl_->signedPart, impl_->list.get_signature());
}

bool X509CRL::verifySignature(const ByteArray& issuerCertificate) const {
    QMPKI::X509Certificate issuer;
    issuer.decode(issuerCertificate);
    return verifySignature(&issuer);
}

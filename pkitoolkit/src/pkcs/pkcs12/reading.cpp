#include <algorithm>
#include <iterator>
#include <map>
#include <ranges>
#include <set>
#include <string>
#include <vector>

#include "pkitoolkit/src/asn1/modules/pkcs5.h"
#include "pkitoolkit/src/asn1/modules/pkcs8.h"
#include "pkitoolkit/src/crypto/key_derivation.h"
#include "pkitoolkit/src/crypto/pbe_parameters.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12_impl.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"

using namespace pkitoolkit;
using namespace QMPKI;

namespace {

constinit const Logger kLog{"PKCS12_Impl"};

template <class Pdu>
typename Pdu::Value decodeOuter(platform::ByteView der) {
    return withFailure<ASN1DecodingException>(
        kLog, kDecodingFailed, "P12 파일 디코드 실패 (%s)"_ko,
        [&] { return decodeDer<Pdu>(kLog, der, PKCS12_Impl::kCoding); });
}

ByteArray octetsIn(platform::ByteView der) {
    return ByteArray(decodeDer<CMS_Data_PDU>(kLog, der).bytes());
}

ByteArray getLocalKeyId(const asn1::List<PKCS12Attribute>& attributes) {
    for (const PKCS12Attribute& attribute : attributes) {
        if (attribute.get_attrId() == oid::localKeyId) {
            const auto& values = attribute.get_attrValues();
            return values.empty() ? ByteArray() : octetsIn(values.front().encoded());
        }
    }
    return {};
}

enum class Authorities { Unsorted, Sorted };

PKCS12_KEYUSAGE usageOfCertificate(const ByteArray& der, Authorities authorities) {
    X509Certificate certificate;
    if (!readCertificate(der, certificate)) {
        return kUsageOther;
    }
    bool isCa = false;
    int pathLength = 0;
    certificate.getBasicConstraints(&isCa, &pathLength);
    if (isCa && authorities == Authorities::Unsorted) {
        return kUsageOther;
    }
    int state = kExtensionAbsent;
    const bool* usage = certificate.getKeyUsage(&state);
    if (state == kExtensionAbsent) {
        return kUsageOther;
    }
    if (usage[kDigitalSignature]) {
        return kUsageSigning;
    }
    return usage[kKeyEncipherment] || usage[kDataEncipherment] || usage[kKeyAgreement]
               ? kUsageKeyManagement
               : kUsageOther;
}

PKCS12_KEYUSAGE usageOf(const PKCS12BagEntry& entry) {
    for (const PKCS12_KEYUSAGE usage : {kUsageSigning, kUsageKeyManagement}) {
        if (entry.localKeyId == PKCS12_Impl::localKeyIdOf(usage)) {
            return usage;
        }
    }
    // A CA's certificate may allow signatures too, and must not pass for the holder's.
    return entry.kind == PKCS12BagEntry::kCertBag
               ? usageOfCertificate(entry.value, Authorities::Unsorted)
               : kUsageOther;
}

PKCS12BagEntry entryOf(const SafeBag& bag) {
    PKCS12BagEntry entry;
    const OssEncOID& type = bag.get_bagId();
    const platform::ByteView value = bag.get_bagValue().encoded();
    if (type == oid::keyBag || type == oid::pkcs8ShroudedKeyBag) {
        entry.kind =
            type == oid::keyBag ? PKCS12BagEntry::kKeyBag : PKCS12BagEntry::kShroudedKeyBag;
        entry.value.assign(value);
    } else if (type == oid::certBag) {
        entry.kind = PKCS12BagEntry::kCertBag;
        entry.value = octetsIn(decodeDer<CertBag_PDU>(kLog, value).get_certValue().encoded());
    }
    if (const auto* attributes = bag.get_bagAttributes()) {
        entry.localKeyId = getLocalKeyId(*attributes);
        entry.usage = usageOf(entry);
    }
    return entry;
}

// What stretching the password for an encrypted safe costs, as the safe declares it; 0 for a safe
// that is not encrypted or whose parameters do not decode, which reading it then reports.
int64_t iterationsOfSafe(const ContentInfo& safe) {
    if (safe.get_contentType() != oid::id_encryptedData) {
        return 0;
    }
    try {
        const auto data = decodeDer<CMS_EncryptedData_PDU>(kLog, safe.get_content().bytes());
        const OssString* parameters =
            data.get_encryptedContentInfo().get_contentEncryptionAlgorithm().get_parameters();
        if (parameters == nullptr) {
            return 0;
        }
        return decodeDer<PBEParameter_PDU>(kLog, parameters->bytes(), PKCS12_Impl::kCoding)
            .get_iterationCount();
    } catch (const PKIException&) {
        return 0;
    }
}

// What opening a shrouded key bag costs, as its EncryptedPrivateKeyInfo declares it; 0 for any
// other bag, and for a key whose algorithm is unknown or whose parameters do not decode, which
// opening it then reports.
int64_t iterationsOfKey(const PKCS12BagEntry& entry) {
    if (entry.kind != PKCS12BagEntry::kShroudedKeyBag) {
        return 0;
    }
    try {
        const auto info = decodeDer<EncryptedPrivateKeyInfo_PDU>(kLog, entry.value);
        return PbeParameters::read(info.get_encryptionAlgorithm()).iterations;
    } catch (const PKIException&) {
        return 0;
    }
}

// A safe that the password does not open is skipped, and every shrouded key of a file is opened
// when it is extracted, so without a bound on the whole file a few kilobytes of them that each ask
// for the most that one key may take would stall the reader for hours. The counts of the MAC, the
// safes and the keys are added up before any key is opened.
void requireBoundedStretching(int64_t total) {
    constexpr int64_t kMaxIterationsOfFile = int64_t{4} * kMaxIterations;
    if (total > kMaxIterationsOfFile) {
        kLog.fail<InvalidParameterException>(kInvalidArgument,
                                             "적합하지 않은 반복 횟수(%lld) 입니다."_ko,
                                             static_cast<long long>(total));
    }
}

// The MAC's and the encrypted safes' counts, refused before any of them is spent.
int64_t iterationsOfSafes(const AuthenticatedSafe& safes, const MacData* macData) {
    int64_t total = macData != nullptr ? std::max(macData->iterations_or_default(), 0) : 0;
    for (const ContentInfo& safe : safes) {
        total += std::max<int64_t>(iterationsOfSafe(safe), 0);
        requireBoundedStretching(total);
    }
    return total;
}

}  // namespace

bool pkitoolkit::readCertificate(const ByteArray& der, X509Certificate& out) {
    if (decodeDer<Certificate_PDU>(kLog, der).get_tbsCertificate().get_extensions() == nullptr) {
        return false;
    }
    out.decode(der);
    return true;
}

bool PKCS12_Impl::decode(const ByteArray& der) {
    decoded_.reset();
    const PFX& file = decoded_.emplace(decodeOuter<PFX_PDU>(der));
    const OssString octets = decodeOuter<CMS_Data_PDU>(file.get_authSafe().get_content().bytes());
    if (octets.empty()) {
        kLog.debug("디코드에 실패하였습니다. : return false"_ko);
        return false;
    }
    const AuthenticatedSafe safes = decodeOuter<AuthenticatedSafe_PDU>(octets.bytes());
    const MacData* macData = file.get_macData();
    if (macData == nullptr) {
        kLog.debug("macData는 없습니다. macData 검증을 수행하지 않고 완료합니다."_ko);
    }
    withPlainFailure(kLog, [&] {
        const int64_t iterations = iterationsOfSafes(safes, macData);
        if (macData != nullptr) {
            veryfyMacData(*macData, octets);
        }
        parsePFX(safes, iterations);
    });
    return true;
}

const PFX& PKCS12_Impl::pfx() const {
    if (!decoded_) {
        kLog.fail<NullPointerException>(kValueNotSet, "PFX가 NULL 입니다."_ko);
    }
    return *decoded_;
}

const std::vector<PKCS12BagEntry>& PKCS12_Impl::entries() const {
    pfx();
    return entries_;
}

void PKCS12_Impl::veryfyMacData(const MacData& macData, const OssString& authenticatedSafe) const {
    // The MAC is HMAC-SHA-1 alone: checked as that, a MAC under another digest, as a file of
    // OpenSSL 3 has one, would tell its right password for a wrong one.
    const OssEncOID& digest = macData.get_mac().get_digestAlgorithm().get_algorithm();
    if (digest != oid::id_sha1) {
        kLog.fail<NoSuchAlgorithmException>(kUnknownAlgorithm,
                                            "지원하지 않는 MAC 알고리즘(%s)입니다."_ko,
                                            digest.getDotValNotation());
    }
    if (!platform::equalInConstantTime(macOf(authenticatedSafe.bytes(), macData),
                                       macData.get_mac().get_digest().bytes())) {
        kLog.debug("mac Data 검증에 실패하였습니다. : return false"_ko);
        kLog.fail<PKIException>(kWrongPfxPassword, "인증서 암호가 일치하지 않습니다."_ko);
    }
}

void PKCS12_Impl::parsePFX(const AuthenticatedSafe& safes, int64_t iterations) {
    // A refused file leaves no key behind to be opened.
    std::vector<PKCS12BagEntry> entries;
    for (const ContentInfo& safe : safes) {
        const ByteArray contents = openSafe(safe);
        if (contents.isEmpty()) {
            continue;
        }
        for (const SafeBag& bag :
             decodeDer<SafeContents_PDU>(kLog, contents, Coding::OpenValuesEncoded)) {
            entries.push_back(entryOf(bag));
            iterations += std::max<int64_t>(iterationsOfKey(entries.back()), 0);
            requireBoundedStretching(iterations);
        }
    }
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    pairEntries();
}

ByteArray PKCS12_Impl::openSafe(const ContentInfo& safe) const {
    if (safe.get_contentType() == oid::id_data) {
        return octetsIn(safe.get_content().bytes());
    }
    if (safe.get_contentType() != oid::id_encryptedData) {
        kLog.fail<NotYetImplementationException>(kNotSupported, "호환되지 않는 구조입니다."_ko);
    }
    return decryptCMS_EncryptedData(safe.get_content());
}

ByteArray PKCS12_Impl::decryptCMS_EncryptedData(const OssString& content) const {
    const auto data = decodeDer<CMS_EncryptedData_PDU>(kLog, content.bytes());
    const EncryptedContentInfo& info = data.get_encryptedContentInfo();
    const AlgorithmIdentifier& algorithm = info.get_contentEncryptionAlgorithm();
    if (algorithm.get_algorithm() != Util::find_oid_by_type(kCertificateScheme)) {
        kLog.fail<NotYetImplementationException>(kNotSupported, "지원하지 않는 알고리즘입니다."_ko);
    }
    const auto bytesOf = [](const OssString* field) {
        return field != nullptr ? field->bytes() : platform::ByteView();
    };
    const auto parameters =
        decodeDer<PBEParameter_PDU>(kLog, bytesOf(algorithm.get_parameters()), kCoding);
    try {
        ByteArray plain =
            processRC2encryption(DECRYPT_MODE, parameters, bytesOf(info.get_encryptedContent()));
        // The cipher takes most garbage for well padded.
        if (EncodedBuffer(plain.view()).get_data_size() == plain.size()) {
            return plain;
        }
    } catch (const EncryptionException&) {
        kLog.debug("EncryptionException occured");
    }
    kLog.error("InvalidPrivateKeyInfoException occured");
    return {};
}

// Pairs are found through the IDs, so that a file of many bags takes time that grows with their
// number, not with its square.
void PKCS12_Impl::pairEntries() {
    const auto isCertificate = [](const PKCS12BagEntry& entry) {
        return entry.kind == PKCS12BagEntry::kCertBag && !entry.localKeyId.isEmpty();
    };
    const auto isKey = [](const PKCS12BagEntry& entry) {
        return entry.isKey() && !entry.localKeyId.isEmpty();
    };
    std::set<std::string, std::less<>> keyIds;
    for (const PKCS12BagEntry& key : entries_ | std::views::filter(isKey)) {
        keyIds.emplace(key.localKeyId.text());
    }
    // A CA's certificate is the holder's own where its key comes with it.
    for (PKCS12BagEntry& certificate : entries_ | std::views::filter(isCertificate)) {
        if (certificate.usage == kUsageOther && keyIds.contains(certificate.localKeyId.text())) {
            certificate.usage = usageOfCertificate(certificate.value, Authorities::Sorted);
        }
    }
    // A key takes the usage of the first of its certificates that has one.
    std::map<std::string, PKCS12_KEYUSAGE, std::less<>> usages;
    for (const PKCS12BagEntry& certificate : entries_ | std::views::filter(isCertificate)) {
        if (certificate.usage != kUsageOther) {
            usages.try_emplace(std::string(certificate.localKeyId.text()), certificate.usage);
        }
    }
    for (PKCS12BagEntry& key : entries_ | std::views::filter(isKey)) {
        const auto found = usages.find(key.localKeyId.text());
        if (key.usage == kUsageOther && found != usages.end()) {
            key.usage = found->second;
        }
    }
}

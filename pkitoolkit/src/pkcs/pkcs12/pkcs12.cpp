/*
 * Checks the caller's arguments and leaves the work to one PKCS12_Impl, which holds the password,
 * the bags to be written and those that were read. For writing, the setters fill it and `encode`
 * turns it into DER. For reading, `decode` stores the password, checks the MAC if there is one and
 * collects the bags, which the getters then save through a BagExtraction or return singly. Both
 * directions share the password, so decoding replaces the one set for encoding.
 */
#include "pkitoolkit/src/pkcs/pkcs12/pkcs12.h"

#include <QList>

#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/pkcs/pkcs12/extraction.h"
#include "pkitoolkit/src/util/file_util.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"PKCS12"};

// One BagExtraction takes all the bags, so that a single `save` covers them. Where names clash the
// later addition stays, so a shrouded key replaces one from a key bag.
void extractAll(const PKCS12_Impl& source, const char* folder, bool plainKeys) {
    BagExtraction extraction(source);
    extraction.addKeys(PKCS12BagEntry::kKeyBag, plainKeys);
    extraction.addKeys(PKCS12BagEntry::kShroudedKeyBag, plainKeys);
    extraction.addCertificates();
    extraction.save(folder);
}

// A null `out` fails before any file is written. The items are appended only once `save` has
// succeeded, so a failed save leaves the caller's list as it was.
template <class Step>
void extract(const PKCS12_Impl& source, QList<ByteArray>* out, const char* folder, Step step) {
    requireGiven(kLog, out);
    BagExtraction extraction(source);
    const BagExtraction::Items items = step(extraction);
    extraction.save(folder);
    for (const ByteArray& item : items) {
        out->append(item);
    }
}

// Searches backwards, because the bags of a later file are added behind the earlier ones: of
// matches at indexes 1 and 4 it returns 4. The pointer leads into the vector of `source`, which
// another decode may reallocate.
template <class Predicate>
const PKCS12BagEntry* lastEntry(const PKCS12_Impl& source, Predicate matches) {
    const auto& entries = source.entries();
    const auto found = std::find_if(entries.rbegin(), entries.rend(), matches);
    return found != entries.rend() ? &*found : nullptr;
}

// The key comes back encrypted under the current password even if it lay in the clear, because
// `keyFile` opens it and encrypts it anew.
ByteArray* lastKey(const PKCS12_Impl& source, PKCS12_KEYUSAGE usage) {
    const auto* entry =
        lastEntry(source, [&](const auto& each) { return each.isKey() && each.usage == usage; });
    return entry != nullptr ? new ByteArray(source.keyFile(*entry)) : nullptr;
}

ByteArray* lastCertificate(const PKCS12_Impl& source, PKCS12_KEYUSAGE usage) {
    const auto* entry = lastEntry(source, [&](const auto& each) {
        return each.kind == PKCS12BagEntry::kCertBag && each.usage == usage;
    });
    return entry != nullptr ? new ByteArray(entry->value) : nullptr;
}

// Points into the value without copying it, so the next `decode` or `Initialize` ends the pointer.
// The callers skip this without a MAC and `length` then stays unset: test the pointer first.
const char* bytesOf(const asn1::Octets& value, int& length) {
    length = static_cast<int>(value.length());
    return value.text().data();
}

}  // namespace

PKCS12::PKCS12() : LogUtil(kLog) {
    Initialize();
}

// Defined here because `unique_ptr` needs the complete PKCS12_Impl to delete it, and the header
// only declares that class.
PKCS12::~PKCS12() = default;

// The new object has no password, MAC settings or chosen version either, so set them again before
// encoding.
void PKCS12::Initialize() {
    impl_ = std::make_unique<PKCS12_Impl>();
}

void PKCS12::p12_kdf(PKCS12_KDF_ID id, int bits, const unsigned char* password, int passwordLength,
                     const unsigned char* salt, int saltLength, int iterations, ByteArray* out) {
    pkcs12Kdf(id, bits, password, passwordLength, salt, saltLength, iterations, out);
}

void PKCS12::setVersion(unsigned int version) {
    impl_->setVersion(static_cast<int>(version));
}

void PKCS12::setPassword(const char* password) {
    impl_->setPassword(&requireGiven(kLog, password, "입력 파라미터 password가 NULL입니다."_ko));
}

void PKCS12::setMacData() {
    impl_->setMacData();
}

void PKCS12::setMacIteration(int iterations) {
    impl_->setMacIteration(iterations);
}

void PKCS12::setKeyBag(const char* path, PKCS12_KEYUSAGE usage) {
    withPlainFailure(kLog, [&] { impl_->setKeyBag(loadFile(path), usage); });
}

void PKCS12::setKeyBag(const unsigned char* data, int length, PKCS12_KEYUSAGE usage) {
    requireGiven(kLog, data, "입력 파라미터 keyBagData가 NULL입니다."_ko);
    impl_->setKeyBag(arrayOf(data, length), usage);
}

void PKCS12::setShroudedKeyBag(const char* path, PKCS12_KEYUSAGE usage, const char* password) {
    withPlainFailure(kLog, [&] { impl_->setShroudedKeyBag(loadFile(path), usage, password); });
}

void PKCS12::setShroudedKeyBag(const unsigned char* data, int length, PKCS12_KEYUSAGE usage,
                               const char* password) {
    requireGiven(kLog, data, "입력 파라미터 shroudedKeyBag가 NULL입니다."_ko);
    impl_->setShroudedKeyBag(arrayOf(data, length), usage, password);
}

void PKCS12::setCertBag(const char* path, PKCS12_KEYUSAGE usage) {
    withPlainFailure(kLog, [&] { impl_->setCertBag(loadFile(path), usage); });
}

void PKCS12::setCertBag(const unsigned char* data, int length, PKCS12_KEYUSAGE usage) {
    withFailure<QMPKI::PKIException>(kLog, kInvalidArgument,
                                     "CertBag 입력 data가 잘못된 형식입니다."_ko,
                                     [&] { impl_->setCertBag(arrayOf(data, length), usage); });
}

// `out` is assigned only after both building and encoding have succeeded, so a failure leaves its
// old contents.
void PKCS12::encode(PKCS12_CERTBAG_CMS_TYPE type, ByteArray* out) const {
    requireGiven(kLog, out);
    const QMPKI::PFX file = withPlainFailure(kLog, [&] { return impl_->makePfx(type); });
    *out = withFailure<QMPKI::ASN1EncodingException>(
        kLog, kPfxEncodingFailed, "P12 파일 인코드 실패(%s)"_ko,
        [&] { return encodeDer<QMPKI::PFX_PDU>(kLog, file, PKCS12_Impl::kCoding); });
}

void PKCS12::encodeFile(PKCS12_CERTBAG_CMS_TYPE type, const char* path) const {
    ByteArray der;
    // The DER is complete before the path is used, so a failed encoding creates nothing on disk.
    withPlainFailure(kLog, [&] { encode(type, &der); });
    requireGiven(kLog, path, "생성될 P12 파일 경로가 NULL입니다."_ko);
    withPlainFailure(kLog, [&] {
        FileUtil::makepath(path, true);
        FileUtil::save(path, der, true);
    });
}

// The password is stored before the file is looked at and stays after a failure. Later calls open
// every shrouded key with it, those of files read earlier included.
bool PKCS12::decode(const ByteArray* pfx, const char* password) {
    setPassword(password);
    requireGiven(kLog, pfx);
    try {
        return impl_->decode(*pfx);
    } catch (const std::bad_alloc&) {
        kLog.fail<QMPKI::ASN1DecodingException>(kPfxDecodingFailed, "P12 파일 디코드 실패"_ko);
    }
}

bool PKCS12::decodeFile(const char* path, const char* password) {
    requireGiven(kLog, path, "로드할 P12 파일명이 NULL입니다."_ko);
    requireGiven(kLog, password, "password가 NULL입니다."_ko);
    return withPlainFailure(kLog, [&] {
        const ByteArray pfx = loadFile(path);
        return decode(&pfx, password);
    });
}

bool PKCS12::decode(const ByteArray* pfx, const char* password, const char* folder,
                    bool plainKeys) {
    requireGiven(kLog, pfx);
    requireGiven(kLog, password);
    requireGiven(kLog, folder);
    if (!decode(pfx, password)) {
        return false;
    }
    // `impl_` still holds the bags of earlier decodes, so they are written into this folder too.
    withPlainFailure(kLog, [&] { extractAll(*impl_, folder, plainKeys); });
    return true;
}

bool PKCS12::decodeFile(const char* path, const char* password, const char* folder,
                        bool plainKeys) {
    if (!decodeFile(path, password)) {
        return false;
    }
    withPlainFailure(kLog, [&] { extractAll(*impl_, folder, plainKeys); });
    return true;
}

void PKCS12::getKeyBag(bool encrypt, QList<ByteArray>* out, const char* folder) const {
    // `addKeys` asks whether the keys are to be plain, hence the negation: `encrypt` true passes
    // false.
    extract(*impl_, out, folder,
            [&](BagExtraction& bags) { return bags.addKeys(PKCS12BagEntry::kKeyBag, !encrypt); });
}

void PKCS12::getPKCS8ShroudedKeyBag(bool decrypt, QList<ByteArray>* out, const char* folder) const {
    extract(*impl_, out, folder, [&](BagExtraction& bags) {
        return bags.addKeys(PKCS12BagEntry::kShroudedKeyBag, decrypt);
    });
}

void PKCS12::getCertBag(QList<ByteArray>* out, const char* folder) const {
    extract(*impl_, out, folder, [](BagExtraction& bags) { return bags.addCertificates(); });
}

ByteArray* PKCS12::getSignKey() const {
    return lastKey(*impl_, kUsageSigning);
}

ByteArray* PKCS12::getKmKey() const {
    return lastKey(*impl_, kUsageKeyManagement);
}

ByteArray* PKCS12::getSignCert() const {
    return lastCertificate(*impl_, kUsageSigning);
}

ByteArray* PKCS12::getKmCert() const {
    return lastCertificate(*impl_, kUsageKeyManagement);
}

unsigned int PKCS12::getVersion() const {
    // This is the version of the decoded file, not the one given to `setVersion`. It can be read
    // even after a wrong password, since the PFX is kept before its MAC is checked.
    return static_cast<unsigned int>(impl_->pfx().get_version());
}

// The result is the binary form, not dotted text: SHA-1, 1.3.14.3.2.26, is the five bytes 2B 0E 03
// 02 1A, where 2B is 1 * 40 + 3.
const char* PKCS12::getMacDigestAlgorithmID() const {
    const QMPKI::MacData* mac = impl_->pfx().get_macData();
    return mac != nullptr ? mac->get_mac().get_digestAlgorithm().get_algorithm().text().data()
                          : nullptr;
}

const char* PKCS12::getMacDigestData(int& length) const {
    const QMPKI::MacData* mac = impl_->pfx().get_macData();
    return mac != nullptr ? bytesOf(mac->get_mac().get_digest(), length) : nullptr;
}

const char* PKCS12::getMacSalt(int& length) const {
    const QMPKI::MacData* mac = impl_->pfx().get_macData();
    return mac != nullptr ? bytesOf(mac->get_macSalt(), length) : nullptr;
}

int PKCS12::getMacIteration() const {
    const QMPKI::MacData* mac = impl_->pfx().get_macData();
    if (mac == nullptr) {
        return -1;
    }
    if (mac->get_iterations() == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kValueNotSet, "iterations가 NULL 입니다."_ko);
    }
    return *mac->get_iterations();
}

/*
 * Signs and verifies with the module's ECDSA calls and converts signatures between raw bytes, an
 * ASN.1 structure and DER. Two members hold a signature independently: value_, the module's pair
 * of numbers, and structure_, the ASN.1 form. sign and setSign update both, verify loads only
 * value_, and decode replaces only structure_. getSign and encode read structure_, so calling
 * fromRaw after decode overwrites the decoded signature with the last raw one.
 */
#include "pkitoolkit/src/crypto/ecdsa_signature.h"

#include <algorithm>

#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/ec_domain.h"
#include "pkitoolkit/src/crypto/ecdsa_keys.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/util/module_call.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;
using platform::ByteView;

namespace {

// In bytes for each of r and s, so a raw value of 512 bytes still passes and one of 514 is
// refused.
constexpr size_t kMaxHalfSize = 256;

void loadHalf(_KLongInteger& number, ByteView bytes) {
    loadNumber(number, bytes);
    // The top word sits last. A 256-bit field gives halves of 33 bytes, one more than the number
    // needs, so the top word can be zero; the length must not count it.
    if (number.length > 0 && number.data[number.length - 1] == 0) {
        --number.length;
    }
}

}  // namespace

void ECDSASignature::sign(ByteArray* out) {
    auto* key = dynamic_cast<ECDSAPrivateKey*>(privateKey_);
    requireData();
    // The cast gives null for no key and for a key of another kind alike, so this one check covers
    // both.
    requirePrivateKey(key);
    requireOutput(out);
    const _KeyECDSAPrv* record = key->getPrivateKey();
    value_ = {};
    // Data that is already a digest goes to the call that does not hash; otherwise the module
    // hashes it with the algorithm passed along.
    const ReturnCode status =
        dataIsDigest_
            ? CALL_MODULE(logger(), NonHashPubSignECDSA, &value_, ModuleInput(data_), record)
            : CALL_MODULE(logger(), PubSignECDSA, &value_, ModuleInput(data_), record,
                          hashIdForSigning());
    requireModuleSuccess<QMPKI::InitializationException>(logger(), kNotInitialized, status);
    *out = rawValueOf(integerOf(value_.r).bytes(), integerOf(value_.s).bytes(),
                      fieldSizeOf(record->curve));
    fromRaw();
    // Comes last, so a signing that throws leaves the data in place.
    clearData();
}

bool ECDSASignature::verify(const ByteArray* signature) {
    requireData();
    requirePublicKey(publicKey_);
    loadRawValue(signature);
    auto* key = dynamic_cast<ECDSAPublicKey*>(publicKey_);
    if (key == nullptr) {
        return false;
    }
    const _KeyECDSAPub* record = key->getRawECDSAPublicKey();
    // Starts as invalid, so that only an explicit verdict of the module can make the result true.
    uint8_t verdict = CRYPT_VERIFY_INVALID;
    const ReturnCode status = dataIsDigest_
                                  ? CALL_MODULE(logger(), NonHashPubVerifyECDSA, &verdict, &value_,
                                                record, ModuleInput(data_))
                                  : CALL_MODULE(logger(), PubVerifyECDSA, &verdict, &value_, record,
                                                ModuleInput(data_), hashIdForVerifying());
    // A failing module call counts as a signature that does not verify, not as an exception.
    if (status != CRYPT_OK) {
        return false;
    }
    clearData();
    return verdict == CRYPT_VERIFY_VALID;
}

void ECDSASignature::setSign(const ByteArray* rawValue) {
    loadRawValue(rawValue);
    fromRaw();
}

void ECDSASignature::getSign(ByteArray* out, int fieldSize) const {
    requireOutput(out);
    // The alternative present in the structure decides, not signInfoMode_, since a decoded
    // signature may use either. With neither present, two empty numbers are brought to full width.
    if (const auto* integers = structure_.get_two_ints_plus()) {
        *out = rawValueOf(integers->get_r().bytes(), integers->get_s().bytes(), fieldSize);
    } else if (const auto* full = structure_.get_point_int()) {
        *out = rawValueOf(full->get_r().bytes(), full->get_s().bytes(), fieldSize);
    } else {
        *out = rawValueOf({}, {}, fieldSize);
    }
}

// Picks the alternative by signInfoMode_; a mode outside the two leaves the structure as it was.
void ECDSASignature::fromRaw() {
    if (signInfoMode_ == kSignAsTwoIntegers) {
        structure_.set_two_ints_plus({integerOf(value_.r), integerOf(value_.s)});
    } else if (signInfoMode_ == kSignAsPointAndInteger) {
        OssHugeInt wholeWords;
        Util::LongIntToHugeInt(&wholeWords, &value_.r);
        structure_.set_point_int({wholeWords.bytes(), integerOf(value_.s)});
    }
}

void ECDSASignature::encode(ByteArray* out) const {
    requireOutput(out);
    *out = encodeDer<QMPKI::ECDSA_Signature_PDU>(logger(), structure_, Coding::Unconstrained);
}

void ECDSASignature::encodeFile(const char* path, bool overwrite) const {
    ByteArray der;
    // Encoding comes before the file is touched, so a failure here writes nothing.
    encode(&der);
    FileUtil::save(path, der, overwrite);
}

void ECDSASignature::decode(const ByteArray& der) {
    structure_ = decodeDer<QMPKI::ECDSA_Signature_PDU>(logger(), der);
}

void ECDSASignature::decode(const unsigned char* data, int length) {
    decode(arrayOf(data, length));
}

void ECDSASignature::decodeFile(const char* path, ByteArray* out) {
    ByteArray der;
    FileUtil::load(path, &der);
    decode(der);
    auto* key = dynamic_cast<ECDSAPrivateKey*>(privateKey_);
    requirePrivateKey(key);
    // The structure holds no field size, so the width comes from the private key's curve. By now
    // structure_ is already replaced, even if the key check above throws.
    getSign(out, fieldSizeOf(key->getPrivateKey()->curve));
}

void ECDSASignature::loadRawValue(const ByteArray* rawValue) {
    // Null is treated like an empty value and loads two empty halves.
    const ByteView bytes = rawValue != nullptr ? rawValue->view() : ByteView();
    const size_t half = bytes.size() / 2;
    if (half > kMaxHalfSize) {
        failTooLong();
    }
    loadHalf(value_.r, bytes.first(half));
    loadHalf(value_.s, bytes.subspan(half, half));
}

ByteArray ECDSASignature::rawValueOf(ByteView r, ByteView s, int fieldSize) const {
    // A 256-bit field gives 256 / 8 + 1 = 33 bytes a number and 66 in all; 521 bits give 66 and
    // 132. The added byte also covers sizes that are no multiple of 8. A negative size counts as 0
    // and gives a width of 1.
    const auto width = static_cast<size_t>(std::max(fieldSize, 0)) / 8 + 1;
    const auto paddedR = toWidth(r, width);
    const auto paddedS = toWidth(s, width);
    if (!paddedR || !paddedS) {
        failTooLong();
    }
    return *paddedR + *paddedS;
}

void ECDSASignature::failTooLong(Site site) const {
    logger().fail<QMPKI::InitializationException>({kNotInitialized, site},
                                                  "서명값의 크기가 너무 큽니다."_ko);
}

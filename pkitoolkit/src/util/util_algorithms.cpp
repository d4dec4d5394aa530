// The algorithm table and its look-ups.
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "pkitoolkit/src/asn1/runtime/object_identifier.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"Util"};

// clang-format off
constexpr pki_algorithm_info kAlgorithms[] = {
    {kAlgMd5, "MD5", "1.2.840.113549.2.5", nullptr, "MD5", 0x1F0},
    {kAlgSha1, "SHA1", "1.3.14.3.2.26", nullptr, "SHA1", 0x2F0},
    {kAlgSha256, "SHA256", "2.16.840.1.101.3.4.2.1", nullptr, "SHA256", 0x4F0},
    {kAlgSha384, "SHA384", "2.16.840.1.101.3.4.2.2", nullptr, "SHA384", 0x5F0},
    {kAlgSha512, "SHA512", "2.16.840.1.101.3.4.2.3", nullptr, "SHA512", 0x6F0},
    {kAlgHas160, "HAS160", "1.2.410.200004.1.2", nullptr, "HAS160", 0x3F0},
    {kAlgMd2WithRsa, "md2WithRSAEncryption", "1.2.840.113549.1.1.2", "RSA", "MD2", 0},
    {kAlgMd5WithRsa, "md5WithRSAEncryption", "1.2.840.113549.1.1.4", "RSA", "MD5", 0},
    {kAlgSha1WithRsa, "sha1WithRSAEncryption", "1.2.840.113549.1.1.5", "RSA", "SHA1", 0},
    {kAlgSha256WithRsa, "sha256WithRSAEncryption", "1.2.840.113549.1.1.11", "RSA", "SHA256", 0},
    {kAlgSha384WithRsa, "sha384WithRSAEncryption", "1.2.840.113549.1.1.12", "RSA", "SHA384", 0},
    {kAlgSha512WithRsa, "sha512WithRSAEncryption", "1.2.840.113549.1.1.13", "RSA", "SHA512", 0},
    {kAlgEcdsaWithSha1, "ECDSAWithSha1", "1.2.840.10045.4.1", "ECDSA", "SHA1", 0},
    {kAlgEcdsaWithSha224, "ECDSAWithSha224", "1.2.840.10045.4.3.1", "ECDSA", "SHA224", 0},
    {kAlgEcdsaWithSha256, "ECDSAWithSha256", "1.2.840.10045.4.3.2", "ECDSA", "SHA256", 0},
    {kAlgEcdsaWithSha384, "ECDSAWithSha384", "1.2.840.10045.4.3.3", "ECDSA", "SHA384", 0},
    {kAlgEcdsaWithSha512, "ECDSAWithSha512", "1.2.840.10045.4.3.4", "ECDSA", "SHA512", 0},
    {kAlgPbeMd2Des, "pbeWithMD2AndDES-CBC", "1.2.840.113549.1.5.1", nullptr, "MD2", 0},
    {kAlgPbeMd5Des, "pbeWithMD5AndDES-CBC", "1.2.840.113549.1.5.3", nullptr, "MD5", 0},
    {kAlgPbeMd2Rc2, "pbeWithMD2AndRC2_CBC", "1.2.840.113549.1.5.4", nullptr, "MD2", 0},
    {kAlgPbeMd5Rc2, "pbeWithMD5AndRC2_CBC", "1.2.840.113549.1.5.6", nullptr, "MD5", 0},
    {kAlgPbeMd5Xor, "pbeWithMD5AndXOR", "1.2.840.113549.1.5.9", nullptr, "MD5", 0},
    {kAlgPbeSha1Des, "pbeWithSHA1AndDES_CBC", "1.2.840.113549.1.5.10", nullptr, "SHA1", 0},
    {kAlgPbeSha1Seed, "pbeWithSHA1AndSEED_CBC", "1.2.840.113549.1.5.11", nullptr, "SHA1", 0},
    {kAlgPbkdf2, "id_PBKDF2", "1.2.840.113549.1.5.12", nullptr, nullptr, 0},
    {kAlgPbes2, "id_PBES2", "1.2.840.113549.1.5.13", nullptr, nullptr, 0},
    {kAlgPbmac1, "id_PBMAC1", "1.2.840.113549.1.5.14", nullptr, nullptr, 0},
    {kAlgPkcs12Rc4With128Bits, "pbeWithSHAAnd128BitRC4",
        "1.2.840.113549.1.12.1.1", nullptr, "SHA1", 0},
    {kAlgPkcs12Rc4With40Bits, "pbeWithSHAAnd40BitRC4",
        "1.2.840.113549.1.12.1.2", nullptr, "SHA1", 0},
    {kAlgPkcs12TripleDesWith3Keys, "pbeWithSHAAnd3-KeyTripleDES-CBC",
        "1.2.840.113549.1.12.1.3", nullptr, "SHA1", 0},
    {kAlgPkcs12TripleDesWith2Keys, "pbeWithSHAAnd2-KeyTripleDES-CBC",
        "1.2.840.113549.1.12.1.4", nullptr, "SHA1", 0},
    {kAlgPkcs12Rc2With128Bits, "pbeWithSHAAnd128BitRC2-CBC",
        "1.2.840.113549.1.12.1.5", nullptr, nullptr, 0},
    {kAlgPkcs12Rc2With40Bits, "pbewithSHAAnd40BitRC2-CBC",
        "1.2.840.113549.1.12.1.6", nullptr, nullptr, 0},
    {kAlgTripleDesCbc, "des_EDE3_CBC", "1.2.840.113549.3.7", nullptr, nullptr, 0x20001},
    {kAlgSeedCbc, "id_seedCBC", "1.2.410.200004.1.4", nullptr, nullptr, 0x30001},
    {kAlgSeedCbcWithSha1, "id_seedCBCWithSHA1", "1.2.410.200004.1.15", nullptr, nullptr, 0},
    {kAlgAria128Cbc, "id_aria128CBC", "1.2.410.200046.1.1.2", nullptr, nullptr, 0x60001},
};
// clang-format on

// A signature algorithm with HAS-160 that has no row of its own.
constexpr std::string_view kHas160SignatureOid = "1.2.410.200004.1.20";

// The look-ups by name, type and dotted text end here. The scan is linear and returns the first
// row that `matches` accepts, as a pointer into the constant table, so callers neither free it nor
// need to copy it. `oidOut` is written only after a hit.
template <class Matches>
const pki_algorithm_info* findRow(OssEncOID* oidOut, Matches matches) {
    const auto* row = std::ranges::find_if(kAlgorithms, matches);
    if (row == std::end(kAlgorithms)) {
        return nullptr;
    }
    if (oidOut != nullptr) {
        *oidOut = OssEncOID(row->oid);
    }
    return row;
}

// Relies on the digest types being numbered in one run from `kAlgMd5` to `kAlgHas160`. A digest
// type added outside that range would get no constant identifier from `getHashAlgorithm`.
bool isDigest(AlgorithmType type) {
    return type >= kAlgMd5 && type <= kAlgHas160;
}

}  // namespace

const pki_algorithm_info* Util::find_algorithm_info_by_name(const char* name, OssEncOID* oidOut) {
    if (name == nullptr) {
        kLog.error(
            "입력한 데이터(alg_name)가 비었거나, 찾을 대상(algorithm_infos)이 NULL입니다. "
            ": return NULL"_ko);
        return nullptr;
    }
    // Compares the characters and not the pointers, and case counts: "SHA256" finds its row,
    // "sha256" finds none.
    return findRow(oidOut, [&](const auto& row) { return std::string_view(name) == row.name; });
}

const pki_algorithm_info* Util::find_algorithm_info_by_type(AlgorithmType type, OssEncOID* oidOut) {
    return findRow(oidOut, [&](const auto& row) { return row.type == type; });
}

// Goes by the dotted text, since the table holds no encoded identifiers. A null `oid` is passed on
// as a null text, so the other overload logs it and returns null.
const pki_algorithm_info* Util::find_algorithm_info_by_oid(const OssEncOID* oid,
                                                           OssEncOID* oidOut) {
    kLog.trace("");
    return find_algorithm_info_by_oid(oid != nullptr ? oid->getDotValNotation().c_str() : nullptr,
                                      oidOut);
}

const pki_algorithm_info* Util::find_algorithm_info_by_oid(const char* oid, OssEncOID* oidOut) {
    if (oid == nullptr) {
        kLog.error(
            "입력한 데이터(alg_oid)가 비었거나, 찾을 대상(algorithm_infos)이 NULL입니다. "
            ": return NULL"_ko);
        return nullptr;
    }
    return findRow(oidOut, [&](const auto& row) { return std::string_view(oid) == row.oid; });
}

// The result is a literal of the table and stays valid for the whole run. An unknown type gives
// null without a log entry.
const char* Util::find_oid_by_type(AlgorithmType type) {
    const auto* row = find_algorithm_info_by_type(type);
    return row != nullptr ? row->oid : nullptr;
}

const OssEncOID* Util::getHashAlgorithm(AlgorithmType digestType) {
    // Built once, on the first call, which C++ makes thread-safe. The array is indexed by type,
    // hence its size of `kAlgHas160 + 1`, and the slots of types that are no digest keep a default
    // identifier. Callers get pointers into it, so it must not change afterwards.
    static const auto oids = [] {
        std::array<OssEncOID, kAlgHas160 + 1> byType;
        for (const auto& row : kAlgorithms) {
            if (isDigest(row.type)) {
                byType[row.type] = OssEncOID(row.oid);
            }
        }
        return byType;
    }();
    // The range test comes before the index: it keeps other types from reading outside the array
    // or receiving an unfilled slot.
    return isDigest(digestType) ? &oids[digestType] : nullptr;
}

const OssEncOID* Util::getHashAlgorithm(const OssEncOID* oid) {
    return getHashAlgorithm(oid != nullptr ? oid->getDotValNotation().c_str() : nullptr);
}

// Works in up to two look-ups. "1.2.840.113549.1.1.11" finds the row sha256WithRSAEncryption,
// whose hash name "SHA256" leads to the digest row, and the result is the identifier
// 2.16.840.1.101.3.4.2.1. The identifier of a digest needs only the first look-up and gives itself
// back in constant form.
const OssEncOID* Util::getHashAlgorithm(const char* oid) {
    if (oid == nullptr) {
        kLog.error("입력한 데이터(sig_oid)가 NULL입니다. : return 0"_ko);
        return nullptr;
    }
    // Tested before the table, which would miss this identifier.
    if (oid == kHas160SignatureOid) {
        return getHashAlgorithm(kAlgHas160);
    }
    const auto* row = find_algorithm_info_by_oid(oid);
    // The RSA types from MD5 to SHA-512 must be numbered in one run for this test. Rows that are
    // neither digests nor in that run keep their own type, which `isDigest` then turns away.
    if (row != nullptr && row->type >= kAlgMd5WithRsa && row->type <= kAlgSha512WithRsa) {
        row = find_algorithm_info_by_name(row->hashAlgorithm);
    }
    return row != nullptr ? getHashAlgorithm(row->type) : nullptr;
}

// With a null `dottedOut` the look-up is not made at all, so even a null `oid` leaves no log
// entry.
void Util::getHashAlgorithm(const char* oid, ByteArray* dottedOut) {
    if (dottedOut != nullptr) {
        dottedOut->setData(getHashAlgorithm(oid));
    }
}

// Checks input, output and type in that order, and throws before `out` is changed.
int Util::generateHashValue(AlgorithmType type, const ByteArray& in, ByteArray* out) {
    if (in.isEmpty()) {
        kLog.fail<QMPKI::InvalidParameterException>(kNullArgument, "해쉬 입력값이 없습니다."_ko);
    }
    if (out == nullptr) {
        kLog.fail<QMPKI::InvalidParameterException>(kNullArgument, "해쉬 출력 변수가 없습니다."_ko);
    }
    const auto* row = find_algorithm_info_by_type(type);
    if (row == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(
            kUnknownAlgorithm, "해당 알고리즘(AlgorithmType: %d)을 찾을수가 없습니다."_ko, type);
    }
    // The hash column is used and not the row's name, so `kAlgSha256WithRsa` digests with SHA256
    // just as `kAlgSha256` does, and both return 32. The unique_ptr frees the digest object even
    // if `digest` throws.
    std::unique_ptr<MessageDigest>(MessageDigest::getInstance(row->hashAlgorithm))->digest(in, out);
    return static_cast<int>(out->length());
}

/*
 * Computes HMACs through the cryptographic module and derives the key for the password-based MAC.
 * The overloads with a QString and with fixed SHA1 end in the one generateHMac that takes a narrow
 * name, which checks the input, resolves the digest and makes the call. generatePasswordBasedMac
 * first turns salt and password into a short key and then takes the same path.
 */
#include "pkitoolkit/src/crypto/hmac.h"

#include <memory>

#include "pkitoolkit/src/asn1/modules/crmf.h"
#include "pkitoolkit/src/crypto/key_derivation.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/util/module_call.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"HMac"};

constexpr unsigned kPasswordMacKeySize = 8;

// Data is looked at first, so if both are missing the message speaks of the data. The key comes as
// a flag because callers hold it in different types.
void requireInputs(const ByteArray& data, bool hasKey, Site site = Site::current()) {
    if (data.isEmpty() || !hasKey) {
        kLog.fail<QMPKI::InvalidParameterException>(
            {kNullArgument, site},
            data.isEmpty() ? "입력값이 없습니다."_ko : "키값이 없습니다."_ko);
    }
}

}  // namespace

HMac::HMac() : LogUtil(kLog) {}

void HMac::generateHMac(ByteArray& out, const ByteArray& data, const ByteArray& key,
                        const char* hashName) {
    requireInputs(data, !key.isEmpty());
    // An unknown name is refused here, before getInstance is asked for a digest.
    if (Util::find_algorithm_info_by_name(hashName) == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "해당 알고리즘(HMAC-%s)을 찾을수가 없습니다."_ko,
                                                   hashName != nullptr ? hashName : "");
    }
    const std::unique_ptr<MessageDigest> digest(MessageDigest::getInstance(hashName));
    ByteArray mac;
    // The module writes into this buffer, which therefore needs the full digest length beforehand,
    // 20 bytes for SHA-1.
    mac.resize(static_cast<unsigned>(digest->getDigestLength()));
    if (CALL_MODULE(kLog, HMAC, mac.toKOctetString(), ModuleInput(data), ModuleInput(key),
                    digest->getRawAlgorithmID()) != CRYPT_OK) {
        kLog.fail<QMPKI::HashingException>(kHashingFailed, "HMAC 오류.."_ko);
    }
    // The result moves out only after success, so a failure leaves the caller's array untouched.
    out = std::move(mac);
}

void HMac::generateHMac(ByteArray& out, const ByteArray& data, const ByteArray& key,
                        const QString& hashName) {
    generateHMac(out, data, key, toNarrow(hashName).c_str());
}

void HMac::generateHMacSHA1(ByteArray& out, const ByteArray& data, const ByteArray& key) {
    generateHMac(out, data, key, "SHA1");
}

void PasswordBasedMac::generatePasswordBasedMac(ByteArray& out, const QMPKI::__shared37& parameter,
                                                const ByteArray& data, QString password) {
    requireInputs(data, !password.isEmpty());
    const auto* row = Util::find_algorithm_info_by_oid(&parameter.get_owf().get_algorithm());
    if (row == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(
            kUnknownAlgorithm, "PBMParameter에서 해쉬 알고리즘을 찾을수가 없습니다."_ko);
    }
    // The digest named by the parameters serves only to derive the key; the MAC at the end uses
    // SHA-1 whatever it is.
    const std::unique_ptr<MessageDigest> digest(MessageDigest::getInstance(row->name));
    const ByteArray secret =
        ByteArray(parameter.get_salt().bytes()) + toNarrow(password.remove(u' ').remove(u'-'));
    // For a count of 1000 the digest is taken 1000 times, first over salt and password and then
    // over the previous digest.
    ByteArray key = iteratedDigest(*digest, secret, parameter.get_iterationCount());
    key.resize(kPasswordMacKeySize);
    HMac::generateHMacSHA1(out, data, key);
}

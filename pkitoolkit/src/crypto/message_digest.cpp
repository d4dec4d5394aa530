#include "pkitoolkit/src/crypto/message_digest.h"

#include <algorithm>

#include "pkitoolkit/src/crypto/conversions.h"
#include "pkitoolkit/src/crypto/registry.h"
#include "pkitoolkit/src/util/module_call.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"MessageDigest"};
constinit Registry<MessageDigest, SHA1, MD5, HAS160, SHA256, SHA384, SHA512> registry{kLog};

void requireRegistry(Site site = Site::current()) {
    registry.requireBuilt("MessageDigest가 초기화되지 않았습니다."_ko, site);
}

[[noreturn]] void failUnknown(CodeAt code, std::string_view algorithm) {
    kLog.fail<QMPKI::NoSuchAlgorithmException>(code, "해당 알고리즘(%s)을 찾을수가 없습니다."_ko,
                                               algorithm);
}

void requireHashed(const Logger& log, ReturnCode status, Site site = Site::current()) {
    if (status != CRYPT_OK) {
        log.error(platform::printfFormat("error ret = %d", status), site);
        log.fail<QMPKI::HashingException>({kHashingFailed, site}, "error");
    }
}

// `out` is only written on success, and may be the input of `compute`.
template <class Compute>
void writeDigest(const Logger& log, int length, ByteArray* out, Compute compute,
                 Site site = Site::current()) {
    if (out == nullptr) {
        log.fail<QMPKI::NullPointerException>({kNullArgument, site}, "파라미터가 널입니다."_ko);
    }
    ByteArray value;
    value.resize(static_cast<unsigned>(length));
    _KOctetString record{value.length(), value.data()};
    requireHashed(log, compute(&record), site);
    out->resize(value.length());
    std::ranges::copy(value, out->begin());
}

}  // namespace

MessageDigest* MessageDigest::getInstance(const char* name) {
    requireRegistry();
    const std::string_view wanted = name != nullptr ? name : "";
    auto digest = registry.create(wanted);
    if (!digest) {
        failUnknown(kNotInitialized, wanted);
    }
    return digest.release();
}

MessageDigest* MessageDigest::getInstance(const QString& name) {
    return getInstance(toNarrow(name).c_str());
}

MessageDigest* MessageDigest::getInstanceByOID(const char* oid) {
    requireRegistry();
    if (oid == nullptr) {
        kLog.fail<QMPKI::PKIException>(kNotInitialized,
                                       "해쉬 알고리즘 OID가 입력되지 않았습니다."_ko);
    }
    const OssEncOID* digestOid = Util::getHashAlgorithm(oid);
    if (digestOid == nullptr) {
        failUnknown(kUnknownAlgorithm, oid);
    }
    return getInstance(Util::find_algorithm_info_by_oid(digestOid)->name);
}

void MessageDigest::_Initialize() {
    registry.build();
}

void MessageDigest::_Finalize() {
    registry.release();
}

MessageDigest::MessageDigest(AlgorithmType type, int length)
    : LogUtil(Util::find_algorithm_info_by_type(type)->name),
      algorithm_(*Util::find_algorithm_info_by_type(type)),
      length_(length) {
    MessageDigest::reset();
}

unsigned int MessageDigest::getRawAlgorithmID() const {
    return static_cast<unsigned>(algorithm_.moduleAlgorithmId);
}

void MessageDigest::digest(const ByteArray& data, ByteArray* out) const {
    digest(data.data(), static_cast<int>(data.length()), out);
}

void MessageDigest::digest(const unsigned char* data, int length, ByteArray* out) const {
    ModuleInput input(viewOf(data, length));
    writeDigest(logger(), length_, out, [&](_KOctetString* value) {
        return CALL_MODULE(logger(), hash, value, input, getRawAlgorithmID());
    });
}

void MessageDigest::update(const ByteArray& data) {
    update(data.data(), static_cast<int>(data.length()));
}

void MessageDigest::update(const unsigned char* data, int length) {
    if (length > 0) {
        const _KOctetString input{static_cast<uint32_t>(length), const_cast<uint8_t*>(data)};
        requireHashed(logger(), process_Hash(&input, getRawAlgorithmID(), state_.get()));
    }
}

void MessageDigest::update(const unsigned char* data, int /*unused*/, int length) {
    update(data, length);
}

void MessageDigest::update(unsigned char byte) {
    update(&byte, 1);
}

void MessageDigest::digest(ByteArray* out) {
    writeDigest(logger(), length_, out, [&](_KOctetString* value) {
        return CALL_MODULE(logger(), finalize_Hash, value, getRawAlgorithmID(), state_.get());
    });
}

void MessageDigest::reset() {
    *state_ = {};
    requireHashed(logger(), CALL_MODULE(logger(), initialize_Hash,
                                        MessageDigest::getRawAlgorithmID(), state_.get()));
}

/*
 * Holds one login message as a decoded structure and converts it to and from DER. The setters and
 * getters work on that structure in memory, and `encode` and `decode` pass it through the codec,
 * with the file forms built on top of them. Toolkit exceptions from the coding are logged and
 * become false.
 */
#include "pkitoolkit/src/service/messages/login_data.h"

#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"LoginDataProcess"};

// The default argument is evaluated where `succeeds` is called, so the log entry can name the
// coding method and not this helper.
template <class Coding>
bool succeeds(Coding coding, Site site = Site::current()) {
    try {
        coding();
        return true;
    } catch (const QMPKI::PKIException& failure) {
        kLog.error(platform::printfFormat("OSSASN1Exception : %s return false", failure.what()),
                   site);
        return false;
    }
}

}  // namespace

LoginDataProcess::LoginDataProcess() : LogUtil(kLog) {}

void LoginDataProcess::getSessionID(ByteArray* out) const {
    deliver(out, data_.get_tid().bytes());
}

void LoginDataProcess::getRandom(ByteArray* out) const {
    deliver(out, data_.get_random().bytes());
}

void LoginDataProcess::getSSN(ByteArray* out) const {
    deliver(out, data_.get_ssn().bytes());
}

void LoginDataProcess::getUserData(ByteArray* out) const {
    deliver(out, data_.get_reservedData().bytes());
}

int LoginDataProcess::getExtDataCount() const {
    // The list is optional, so its presence is asked before the pointer is used. An absent list
    // counts as 0.
    return data_.extData_is_present() ? static_cast<int>(data_.get_extData()->size()) : 0;
}

void LoginDataProcess::getExtData(int index, ByteArray* out) const {
    if (const OssString* item = extDataAt(index)) {
        deliver(out, item->bytes());
    }
}

ByteArray* LoginDataProcess::getSessionID() const {
    return new ByteArray(data_.get_tid().bytes());
}

ByteArray* LoginDataProcess::getRandom() const {
    return new ByteArray(data_.get_random().bytes());
}

ByteArray* LoginDataProcess::getSSN() const {
    return new ByteArray(data_.get_ssn().bytes());
}

ByteArray* LoginDataProcess::getUserData() const {
    return new ByteArray(data_.get_reservedData().bytes());
}

ByteArray* LoginDataProcess::getExtData(int index) const {
    const OssString* item = extDataAt(index);
    // An index outside the list gives a new empty array, not null, so the caller can use and
    // delete the result in either case.
    return item != nullptr ? new ByteArray(item->bytes()) : new ByteArray;
}

bool LoginDataProcess::encode(ByteArray* out) const {
    // `deliver` runs only once the encoding has succeeded, so a codec failure leaves `out` alone.
    return succeeds([&] { deliver(out, encodeDer<QMPKI::LoginData_PDU>(kLog, data_)); });
}

bool LoginDataProcess::encodeFile(const ByteArray& path) const {
    ByteArray der;
    if (!encode(&der)) {
        return false;
    }
    // Reached only with a complete encoding, so a failed one does not touch the file. The call
    // stands outside `succeeds`, and its exceptions therefore reach the caller.
    FileUtil::save(path.charData(), der, true);
    return true;
}

bool LoginDataProcess::decode(const ByteArray& der) {
    // `data_` is assigned only after `decodeDer` has returned, which is what keeps the earlier
    // message when decoding throws.
    return succeeds([&] { data_ = decodeDer<QMPKI::LoginData_PDU>(kLog, der); });
}

bool LoginDataProcess::decodeFile(const ByteArray& path) {
    // The file is loaded before `decode` is entered, so an exception from reading it is not turned
    // into false.
    return decode(loadFile(path.charData()));
}

const OssString* LoginDataProcess::extDataAt(int index) const {
    return data_.extData_is_present() ? elementAt(*data_.get_extData(), index) : nullptr;
}

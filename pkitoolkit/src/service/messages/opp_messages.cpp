#include "pkitoolkit/src/service/messages/opp_messages.h"

#include <cstdlib>
#include <utility>

#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/util/file_util.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"OPPMsgsProcess"};

constexpr char kFailureLabel[] = "exception : ";
// Of "-2147483648".
constexpr size_t kLongestNumber = 11;
// The type asks for at least one item, but an empty list travels too.
constexpr Coding kCoding = Coding::Lenient;

}  // namespace

OPPMsgsProcess::OPPMsgsProcess() : LogUtil(kLog) {}

void OPPMsgsProcess::add(const unsigned char* bytes, int length) {
    const bool given = bytes != nullptr && length > 0;
    items_.push_back(given ? OssString(static_cast<size_t>(length), bytes) : OssString());
}

void OPPMsgsProcess::add(long number) {
    add(std::to_string(number).c_str());
}

void OPPMsgsProcess::getData(int index, ByteArray* out) const {
    deliver(out, itemAt(index));
}

int OPPMsgsProcess::getInt(int index) const {
    const ByteArray text(itemAt(index));
    if (text.size() > kLongestNumber) {
        return 0;
    }
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return std::in_range<int>(number) ? static_cast<int>(number) : 0;
}

char OPPMsgsProcess::getChar(int index) const {
    const platform::ByteView item = itemAt(index);
    return item.empty() ? '\0' : static_cast<char>(item.front());
}

void OPPMsgsProcess::encode(ByteArray* out) const {
    const auto encoding = [&] { return encodeDer<QMPKI::OPPMsgs_PDU>(kLog, items_, kCoding); };
    deliver(out, withLoggedFailure(kLog, encoding, kFailureLabel));
}

void OPPMsgsProcess::encodeFile(const ByteArray& path) const {
    const auto save = [&] {
        ByteArray der;
        encode(&der);
        FileUtil::save(path.charData(), der, true);
    };
    withLoggedFailure(kLog, save, kFailureLabel);
}

int OPPMsgsProcess::decode(const ByteArray& der) {
    const auto decoding = [&] { return decodeDer<QMPKI::OPPMsgs_PDU>(kLog, der, kCoding); };
    items_ = withLoggedFailure(kLog, decoding, kFailureLabel);
    return count();
}

int OPPMsgsProcess::decodeFile(const ByteArray& path) {
    const auto read = [&] { return decode(loadFile(path.charData())); };
    return withLoggedFailure(kLog, read, kFailureLabel);
}

ByteArray& OPPMsgsProcess::get(int index) {
    getData(index, &result_);
    return result_;
}

ByteArray& OPPMsgsProcess::toASN1Object() {
    encode(&result_);
    return result_;
}

platform::ByteView OPPMsgsProcess::itemAt(int index) const {
    const OssString* item = elementAt(items_, index);
    return item != nullptr ? item->bytes() : platform::ByteView();
}

// The helpers around the ASN.1 runtime: controls, lists, lengths and strings.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "pkitoolkit/src/asn1/modules/x509.h"
#include "pkitoolkit/src/asn1/runtime/control.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

constinit const Logger kLog{"Util"};
// Shared by the whole process and read when a control is set up, so controls configured earlier
// keep their flags after a switch.
constinit std::atomic<bool> debugMode = false;

constexpr unsigned kAllDebugFlags = 255;
constexpr unsigned kLongFormBit = 0x80;

// The double-byte codes of CP949 below its Hanja rows.
constexpr unsigned kFirstDoubleByteCode = 0x8141;
constexpr unsigned kLastHangulCode = 0xC8FE;
// Later additions to the code page.
constexpr unsigned kEuroSign = 0xA2E6;
constexpr unsigned kRegisteredSign = 0xA2E7;

// 0 for a code without a character.
char16_t unitOf(unsigned code) {
    // The high byte goes first: 0xB0A1 becomes the bytes B0 A1, which decode to U+AC00.
    const char bytes[] = {static_cast<char>(code >> 8), static_cast<char>(code)};
    const QString text = toQString({bytes, sizeof bytes});
    // A double-byte code is never a real question mark, so "?" counts as a failed conversion, like
    // the replacement character.
    const bool known = text.size() == 1 && text[0] != QChar::ReplacementCharacter &&
                       text[0] != u'?' && code != kEuroSign && code != kRegisteredSign;
    return known ? text[0].unicode() : u'\0';
}

QString fromUnits(const unsigned short* units, int count) {
    return QString(reinterpret_cast<const QChar*>(units), count);
}

}  // namespace

void Util::set_oss_control_flags(OssControl* control, int automatic) {
    if (control == nullptr) {
        kLog.debug("입력한 데이터(ctl)가 NULL입니다. : return"_ko);
        return;
    }
    // Read once, so that all flags set below agree even if another thread switches the mode
    // meanwhile.
    const bool debug = debugMode;
    const auto flags =
        asn1::kRelaxed | (automatic ? asn1::kAutomatic : 0) | (debug ? asn1::kDebugPdu : 0);
    control->setEncodingFlags(flags);
    control->setDecodingFlags(flags);
    control->setDebugFlags(debug ? kAllDebugFlags : 0);
    control->setEncodingRules(asn1::kDer);
}

void Util::setDebugMode(bool on) {
    debugMode = on;
}

bool Util::isDebugMode() {
    return debugMode;
}

int Util::countOssList(const OssList* list) {
    if (list == nullptr) {
        kLog.error("입력한 데이터(list)가 NULL입니다. : return 0"_ko);
        return 0;
    }
    return static_cast<int>(list->size());
}

void* Util::getOssIndex(const OssList* list, int index) {
    if (list == nullptr) {
        kLog.error("입력한 데이터(list)가 NULL입니다. : return OSS_NOINDEX=0"_ko);
        return nullptr;
    }
    // Positions are reached only by stepping, so index 2 takes `first` and two `next` calls. A
    // negative index, or one past the end, gives null.
    void* position = index >= 0 ? list->first() : nullptr;
    for (; position != nullptr && index > 0; --index) {
        position = list->next(position);
    }
    return position;
}

void* Util::getOssLastIndex(const OssList* list) {
    kLog.trace("");
    if (list == nullptr) {
        kLog.error("입력한 데이터(list)가 NULL입니다. : return OSS_NOINDEX=0"_ko);
        return nullptr;
    }
    return list->last();
}

void Util::parseTime(const void* time, char* out, int size) {
    const auto* choice = static_cast<const QMPKI::Time*>(time);
    if (choice == nullptr || choice->get_selection() == 0 || out == nullptr || size <= 0) {
        return;
    }
    std::string text(choice->get_utcTime() != nullptr ? choice->get_utcTime()->get_value()
                                                      : choice->get_generalTime()->get_value());
    // Pads with zero bytes or cuts, so exactly `size` bytes are written. With a size of 20, a
    // 13-character UTCTime is followed by seven zero bytes.
    text.resize(static_cast<size_t>(size));
    std::ranges::copy(text, out);
}

// Takes digits from the low end and then reverses them: 300 in base 16 gives 12, 2, 1 and ends as
// 1, 2, 12. Zero yields one digit. A digit must fit a byte, so 256 is the largest base, and `out`
// needs room for every digit.
int Util::LongToHex(unsigned long value, unsigned char* out, int base) {
    if (out == nullptr || base < 2) {
        return 0;
    }
    const auto radix = static_cast<unsigned long>(base);
    int count = 0;
    do {
        out[count++] = static_cast<unsigned char>(value & (radix - 1));
        value /= radix;
    } while (value != 0);
    std::reverse(out, out + count);
    return count;
}

// Below 128 the value is its own length octet. From there on, the first octet is 0x80 plus the
// number of octets that follow: 300 gives 82 01 2C and returns 3. A null `out` goes to
// `LongToHex`, which returns 0.
int Util::LongToASN1Length(unsigned long value, unsigned char* out) {
    if (value < kLongFormBit || out == nullptr) {
        return LongToHex(value, out, 256);
    }
    const int count = LongToHex(value, out + 1, 256);
    out[0] = static_cast<unsigned char>(kLongFormBit + static_cast<unsigned>(count));
    return count + 1;
}

void Util::toUtf8String(const char* text, OssString* out) {
    if (out != nullptr) {
        *out = OssString(platform::asBytes(platform::toUtf8(text != nullptr ? text : "")));
    }
}

void Util::fromUtf8String(const OssString* utf8, ByteArray* out) {
    if (utf8 != nullptr && out != nullptr) {
        out->assign(platform::fromUtf8(utf8->text()));
    }
}

void Util::bmpStringToByteArray(const unsigned short* units, int count, ByteArray* out) {
    if (out != nullptr) {
        // A negative count would make QString read up to the first zero unit, as the overload
        // below wants.
        out->assign(toNarrow(fromUnits(units, std::max(count, 0))));
    }
}

void Util::bmpStringToByteArray(const unsigned short* units, int /*count*/, QByteArray* out) {
    if (out != nullptr) {
        *out = toNarrow(fromUnits(units, -1)).c_str();
    }
}

// Bytes 41 B0 A1 give 00 41 AC 00, and `*byteLength` is 4. Both outputs are written only at the
// end, so a code outside the accepted range leaves them untouched.
void Util::ByteArrayToBMPString(const ByteArray& in, unsigned short** out, int* byteLength) {
    if (in.isEmpty() || out == nullptr || byteLength == nullptr) {
        kLog.error("입력한 데이터(in)가 NULL입니다. : return"_ko);
        return;
    }
    ByteArray bigEndian;
    for (unsigned index = 0; index < in.length(); ++index) {
        unsigned unit = in.at(index);
        if (unit >= 0x80) {
            const unsigned code = unit << 8 | in.at(++index);
            if (code < kFirstDoubleByteCode || code > kLastHangulCode) {
                kLog.error("코드 변환 에러 : return"_ko);
                return;
            }
            // A code without a character yields a zero unit and the conversion goes on.
            unit = unitOf(code);
        }
        const unsigned char bytes[] = {static_cast<unsigned char>(unit >> 8),
                                       static_cast<unsigned char>(unit)};
        bigEndian.append(bytes, sizeof bytes);
    }
    *out = new unsigned short[bigEndian.size() / 2];
    // Copied as bytes, so the order stays big-endian on any machine.
    std::memcpy(*out, bigEndian.c_str(), bigEndian.size());
    *byteLength = static_cast<int>(bigEndian.length());
}

void Util::getThisGeneralTime(ByteArray* out) {
    if (out != nullptr) {
        QMPKI::DateTime now;
        now.getCurrentGMT();
        *out = now.toGeneralizedTimeTime()->get_value();
    }
}

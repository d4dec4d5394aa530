// Big integers between the ASN.1 runtime, the cryptographic module and text.
#include <algorithm>

#include "cryptomodule/zevra_crypt.h"
#include "pkitoolkit/src/asn1/runtime/strings.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/module_call.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;
using platform::ByteView;

namespace {

// Converts big integers between OssHugeInt, the module's _KLongInteger of 32-bit words, octet
// arrays and hex or decimal text. An OssHugeInt is signed, so positive puts a leading octet before
// a magnitude with its top bit set, and withoutSignByte takes it off again. Octets enter the
// module's form through load and leave it through wordBytes, in whole words. The returned counts
// differ in unit from method to method: octets, characters, words, or eight per word.
constinit const Logger kLog{"Util"};

constexpr unsigned kWordSize = 4;
constexpr size_t kMaxIntegerSize = sizeof _KLongInteger::data;
constexpr unsigned kMaxDigitsPerWord = 10;
constexpr uint8_t kSignBit = 0x80;

void requireBoth(const void* in, const void* out, Site site = Site::current()) {
    if (in == nullptr || out == nullptr) {
        kLog.fail<QMPKI::NullPointerException>({kNullArgument, site}, "파라미터가 널입니다."_ko);
    }
}

void requireSuccess(ReturnCode status, Site site = Site::current()) {
    requireModuleSuccess<QMPKI::InvalidParameterException>(kLog, {kInvalidArgument, site}, status);
}

ByteView withoutSignByte(ByteView value) {
    // Drops one octet at most, and only where it keeps the value positive: 00 80 becomes 80, while
    // 00 7F and a lone 00 stay as they are.
    const bool marksSign = value.size() > 1 && value[0] == 0 && (value[1] & kSignBit) != 0;
    return value.subspan(marksSign ? 1 : 0);
}

OssHugeInt positive(const ByteArray& magnitude) {
    ByteArray value;
    value.resize((magnitude.at(0) & kSignBit) != 0 ? 1 : 0);
    value.append(magnitude);
    return OssHugeInt(value.view());
}

void load(_KLongInteger& out, ByteView magnitude, Site site = Site::current()) {
    // Checked before the call below, which is not told how much room out has. Too long a value
    // fails the same way as a refusal by the module.
    requireSuccess(magnitude.size() > kMaxIntegerSize ? CRYPT_ERR_INVALID_PARAMETER : CRYPT_OK,
                   site);
    out = {};
    if (!magnitude.empty()) {
        requireSuccess(OctetString2IP(&out, ModuleInput(magnitude)), site);
    }
}

ByteArray wordBytes(const _KLongInteger& value, Site site = Site::current()) {
    ByteArray bytes;
    // Whole words, so a value of one octet still comes back as four.
    bytes.resize(value.length * kWordSize);
    if (!bytes.isEmpty()) {
        requireSuccess(I2OctetStringP(bytes.toKOctetString(), &value), site);
    }
    return bytes;
}

ByteArray hexValue(const char* hex) {
    ByteArray bytes;
    bytes.fromHexString(hex);
    return bytes;
}

}  // namespace

int Util::HugeIntToLongInt(_KLongInteger* out, const OssHugeInt* in) {
    requireBoth(in, out);
    load(*out, withoutSignByte(in->bytes()));
    return out->length;
}

int Util::LongIntToHugeInt(OssHugeInt* out, const _KLongInteger* in) {
    requireBoth(in, out);
    *out = positive(wordBytes(*in));
    // Eight per 32-bit word, the hex digits that a word takes: 2 words give 16. It is not the
    // octet length of out.
    return 8 * in->length;
}

int Util::HugeIntToByteArray(const OssHugeInt* in, ByteArray* out) {
    if (in == nullptr || out == nullptr) {
        kLog.error("입력한 데이터(from 또는 to)가 NULL입니다. : return -1"_ko);
        return -1;
    }
    out->assign(withoutSignByte(in->bytes()));
    return static_cast<int>(out->length());
}

int Util::ByteArrayToHugeInt(const ByteArray* in, OssHugeInt* out) {
    if (in == nullptr || out == nullptr) {
        kLog.error("입력한 데이터(sn 또는 to)가 NULL입니다. : return 0"_ko);
        return 0;
    }
    *out = positive(*in);
    // Counts the sign octet too, so the single octet 80 returns 2.
    return static_cast<int>(out->length());
}

int Util::HexStringToHugeInt(const char* hex, OssHugeInt* out) {
    const ByteArray bytes = hexValue(hex);
    // A null hex goes on as a null array, so that it ends in the logged return of 0 and not in an
    // exception.
    return ByteArrayToHugeInt(hex != nullptr ? &bytes : nullptr, out);
}

int Util::HexStringToHugeInt(const ByteArray* hex, OssHugeInt* out) {
    requireBoth(hex, out);
    Wiped<_KLongInteger> value;
    // Unlike the overload above, this one goes through the module's words, so out is filled up to
    // a multiple of four octets before any sign octet.
    load(*value, hexValue(hex->c_str()));
    return LongIntToHugeInt(out, value.get());
}

int Util::HugeIntToHexString(const OssHugeInt* in, ByteArray* out) {
    requireBoth(in, out);
    ByteArray digits;
    ByteArray::bin2str(ByteArray(in->bytes()), &digits);
    *out = ByteArray("0x") + digits;
    // Words needed for the magnitude, rounded up: 5 octets give (5 + 3) / 4 = 2. The text itself
    // keeps the sign octet.
    return static_cast<int>((withoutSignByte(in->bytes()).size() + kWordSize - 1) / kWordSize);
}

int Util::HexStringToDecimalString(const ByteArray* hex, ByteArray* out) {
    requireBoth(hex, out);
    Wiped<_KLongInteger> value;
    load(*value, hexValue(hex->c_str()));
    ByteArray digits;
    // A 32-bit word needs at most 10 decimal digits (4294967295). The extra word leaves room for
    // the terminator, and for a value of length zero.
    digits.resize((value->length + 1U) * kMaxDigitsPerWord);
    requireSuccess(kLIHexLIToDecStr(digits.charData(), value.get()));
    *out = digits.c_str();
    return static_cast<int>(out->length());
}

int Util::DecimalStringToHexString(const ByteArray* decimal, ByteArray* out) {
    if (decimal == nullptr || out == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument, "파라미터가 NULL입니다."_ko);
    }
    Wiped<_KLongInteger> value;
    requireSuccess(kLIDecStrToHexLI(value.get(), decimal->c_str()));
    ByteArray bytes = wordBytes(*value);
    // A value without words still gets four octets, and so digits after the "0x".
    bytes.resize(std::max(bytes.length(), kWordSize));
    *out = ByteArray("0x") + bytes.toHexString();
    return static_cast<int>(out->length());
}

void Util::RefineHugeIntforECC(OssHugeInt& value, int bits) {
    ByteView bytes = value.bytes();
    // The most leading zero octets that may go. For 233 bits, 233 % 32 / 8 = 1 leaves 2, which
    // takes 8 words of 32 octets down to the 30 that 233 bits need. A multiple of 8 allows 3. The
    // loop stops earlier at the first octet that is not zero.
    int spare = bits % 8 == 0 ? 3 : 3 - bits % 32 / 8;
    for (; spare > 0 && !bytes.empty() && bytes[0] == 0; --spare) {
        bytes = bytes.subspan(1);
    }
    value = OssHugeInt(bytes);
}

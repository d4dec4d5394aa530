// The failure bits, reason bits and status strings of CMP.
#include <QStringList>

#include "pkitoolkit/src/asn1/modules/cmp_status.h"
#include "pkitoolkit/src/util/exceptions.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

using namespace pkitoolkit;

namespace {

// Translates between CMP bit numbers, ASN.1 bit strings and readable text. The two setters share
// setOnlyBit, which builds a string with a single bit, and getPKIFailureInfo finds the first set
// bit again, whose number getPKIFailureInfoMsg turns into text. Status values have a table of
// their own, used for the fallback line of makePKIStatusInfoString. Both tables are read by
// position, so an entry put in the middle would shift the meaning of all that follow.
constinit const Logger kLog{"Util"};

// The setters accept bits 0 to 31. The text table ends at bit 26, so a higher bit can be set but
// has no text of its own.
constexpr int kMaxBits = 32;

// By status value.
constexpr const char* kStatusNames[] = {
    "accepted",          "grantedWithMods",        "rejection",        "waiting",
    "revocationWarning", "revocationNotification", "keyUpdateWarning",
};

// By bit of PKIFailureInfo.
constexpr const char* kFailureTexts[] = {
    "unrecognized or unsupported Algorithm Identifier",
    "integrity check failed (e.g., signature did not verify)",
    "transaction not permitted or supported",
    "messageTime was not sufficiently close to the system time, as defined by local policy",
    "no certificate could be found matching the provided criteria",
    "the data submitted has the wrong format",
    "the authority indicated in the request is different from the one creating the response token",
    "the requester's data is incorrect (for notary services)",
    "when the timestamp is missing but should be there (by policy)",
    "the proof-of-possession failed",
    "the certificate has already been revoked",
    "the certificate has already been confirmed",
    "invalid integrity, password based instead of signature or vice versa",
    "invalid recipient nonce, either missing or wrong value",
    "the TSA's time source is not available",
    " the requested TSA policy is not supported by the TSA.",
    " the requested extension is not supported by the TSA.",
    "the additional information requested could not be understood or is not available",
    "invalid sender nonce, either missing or wrong size",
    "invalid cert. template or missing mandatory information.",
    "signer of the message unknown or not trusted",
    "the transaction identifier is already in use.",
    " the version of the message is not supported.",
    "the sender was not authorized to make the preceding request or perform the preceding action",
    "the request cannot be handled due to system unavailability.",
    "the request cannot be handled due to system failure.",
    "certificate cannot be issued because a duplicate certificate already exists",
};

// Count comes from the array type, so the bound follows the table when entries are added at its
// end.
template <size_t Count>
const char* textAt(const char* const (&texts)[Count], int index) {
    // The sign is tested before the cast, since a negative index would turn into a huge size_t. An
    // index out of range gives a string constant and not null, so callers may use the result
    // directly.
    return index >= 0 && static_cast<size_t>(index) < Count ? texts[index] : "";
}

void setOnlyBit(OssBitString* bits, int bit, const char* kind, Site site = Site::current()) {
    if (bits == nullptr) {
        kLog.fail<QMPKI::NullPointerException>({kNullArgument, site},
                                               "%s의 파라미터가 Null입니다."_ko, kind);
    }
    if (bit < 0 || bit >= kMaxBits) {
        kLog.fail<QMPKI::InvalidParameterException>({kInvalidArgument, site},
                                                    "%s의 상수(%d)가 너무 큽니다. "_ko, kind, bit);
    }
    // Just enough octets to reach the bit: bit 10 needs 10 / 8 + 1 = 2, and bit 31 needs 4.
    platform::Bytes bytes(static_cast<size_t>(bit) / 8 + 1);
    // ASN.1 numbers bits from the most significant end, so bit 0 is 0x80. For bit 10 the shift is
    // 10 % 8 = 2, which puts 0x20 into the second octet. The assignment below replaces whatever
    // bits held before.
    bytes.back() = static_cast<uint8_t>(0x80 >> bit % 8);
    *bits = OssBitString(bytes);
}

}  // namespace

const char* Util::getPKIFailureInfoMsg(int bit) {
    return textAt(kFailureTexts, bit);
}

void Util::setPKIFailureInfo(OssBitString* bits, int bit) {
    setOnlyBit(bits, bit, "PKIFailuerInfo");
}

void Util::setRevocationReason(OssBitString* bits, int bit) {
    setOnlyBit(bits, bit, "reasonFlag");
}

int Util::getPKIFailureInfo(const OssBitString* bits) {
    // A null argument and a string with no bit set both return -1, and only the first is logged.
    // getPKIFailureInfoMsg accepts that -1.
    if (bits == nullptr) {
        kLog.error("입력한 데이터(pfi)가 NULL입니다. : return -1"_ko);
        return -1;
    }
    // The lowest set bit wins, and further ones are not reported.
    for (size_t bit = 0; bit < bits->length(); ++bit) {
        if (bits->bit(bit)) {
            return static_cast<int>(bit);
        }
    }
    return -1;
}

QString Util::makePKIStatusInfoString(const QMPKI::PKIStatusInfo& info) {
    // Status 2, for example, starts the line with "rejection".
    const QString fallback = QLatin1String(textAt(kStatusNames, info.get_status())) +
                             QStringLiteral(": CA 서버에서 요청을 처리할 수 없습니다.");
    QStringList lines;
    // The status strings are optional. Without them no line is added, as the fallback only stands
    // in for an entry that is empty.
    if (const auto* strings = info.get_statusString()) {
        for (const OssString& text : *strings) {
            lines.append(text.text().empty() ? fallback
                                             : QString::fromStdString(std::string(text.text())));
        }
    }
    return lines.join(u'\n');
}

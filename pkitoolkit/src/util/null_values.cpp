#include "pkitoolkit/src/util/null_values.h"

#include "pkitoolkit/src/asn1/modules/primitives.h"
#include "pkitoolkit/src/asn1/runtime/open.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/qt_text.h"

using namespace pkitoolkit;

namespace QMPKI {
namespace {

constexpr uint8_t kEncodedNull[] = {0x05, 0x00};

}  // namespace

void encode_null(EncodedData* out) {
    PKIX1Explicit88_Control control;
    encode_null_with(&control, out);
}

void encode_null_with(OssControl* control, EncodedData* out) {
    if (control == nullptr || out == nullptr) {
        return;
    }
    const ASN1NullType value = 0;
    ASN1NullType_PDU pdu;
    pdu.set_data(value);
    try {
        pdu.encode(*control, *out);
    } catch (const OSSASN1Exception& failure) {
        Logger::root().fail<ASN1DecodingException>(
            kEncodingFailed, "%s", toNarrow(report_error(control, failure)).c_str());
    }
}

void set_open_null(OssOpen* open) {
    if (open != nullptr) {
        open->set_encoded(kEncodedNull);
    }
}

void set_open_null_with(OssControl* control, OssOpen* open) {
    if (open != nullptr) {
        EncodedBuffer encoding;
        encode_null_with(control, &encoding);
        open->set_encoded(encoding);
    }
}

void set_string_null(OssString* string) {
    if (string != nullptr) {
        string->set(kEncodedNull);
    }
}

void open_to_octets(const OssOpen* open, OssString* out) {
    if (open != nullptr && out != nullptr) {
        out->set(open->get_encoded().bytes());
    }
}

}  // namespace QMPKI

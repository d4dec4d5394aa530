// Builds random values of every type from its descriptor, to find slips in the modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "pkitoolkit/src/asn1/runtime/descriptor.h"
#include "pkitoolkit/src/asn1/runtime/object_identifier.h"
#include "tests/pkitoolkit/asn1/coding.h"
#include "tests/support/command.h"
#include "tests/support/locations.h"

namespace {

using asn1::Kind;
using asn1::Type;

class Sampler {
public:
    asn1::Box sample(int number, const Type& type) {
        asn1::Box value(number, type.ops->create(), *type.ops);
        fill(type, value.get());
        return value;
    }

private:
    template <typename T>
    static void store(void* place, T value) {
        *static_cast<T*>(place) = std::move(value);
    }

    void fill(const Type& type, void* value) {
        // Two is no DEFAULT, and has a name in every enumeration.
        const auto number = static_cast<int32_t>(std::clamp<int64_t>(2, type.min, type.max));
        const auto size = static_cast<size_t>(number);
        const uint8_t null[] = {0x05, 0x00};
        switch (type.kind) {
            case Kind::Null:
                return;
            case Kind::Boolean:
                return store<char>(value, 1);
            case Kind::Int32:
            case Kind::UInt32:
                std::memcpy(value, &number, sizeof number);
                return;
            case Kind::UInt16:
                return store(value, static_cast<uint16_t>(number));
            case Kind::HugeInteger:
                return store(value, OssHugeInt(1LL << 40));
            case Kind::BitString:
            case Kind::NamedBits:
                return store(value, OssBitString::withBits({1, 7}));
            case Kind::ByteString:
            case Kind::Utf8String:
                return store(value, OssString(std::string(size, '1')));
            case Kind::BmpString:
                return store(value, OssBMPString(std::vector<uint16_t>(size, 0xAC00)));
            case Kind::UniversalString:
                return store(value, OssUniversalString(std::vector<uint32_t>(size, 0x1F600)));
            case Kind::ObjectIdentifier:
                return store(value, OssEncOID("1.2.3.4"));
            case Kind::UtcTime:
                return store(value, OssUTCTime("250102030405Z"));
            case Kind::GeneralizedTime:
                return store(value, OssGeneralizedTime("20550102030405Z"));
            case Kind::Any:
                return store(value, OssString(sizeof null, null));
            case Kind::Open:
                return store(value, OssOpen(null));
            case Kind::Sequence:
            case Kind::Set:
                return fillFields(type, value);
            case Kind::Choice:
                return choose(type, *static_cast<OssChoice*>(value));
            case Kind::SequenceOf:
            case Kind::SetOf:
                return fill(*type.inner, type.list->append(value));
            case Kind::Explicit:
                return fill(*type.inner, value);
        }
    }

    void fillFields(const Type& type, void* value) {
        for (const asn1::Field& field : type.fields) {
            if (field.presence == asn1::Presence::Mandatory || random_() % 3 != 0) {
                fill(*field.type, static_cast<std::byte*>(value) + field.offset);
                asn1::Access::mask(*static_cast<asn1::Sequence*>(value)) |= field.bit;
            }
        }
    }

    void choose(const Type& type, OssChoice& choice) {
        const size_t index = random_() % type.fields.size();
        asn1::Access::alternative(choice) =
            sample(static_cast<int>(index + 1), *type.fields[index].type);
    }

    std::minstd_rand random_;
};

TEST(Catalogue, EveryTypeRoundTripsAndOtherLibrariesReadTheStandardOnes) {
    Sampler sampler;
    test::Control control;
    std::ofstream samples("samples");
    for (uint16_t number = 1; number <= 264; ++number) {
        const Type* type = asn1::findPdu(number);
        ASSERT_EQ(type == nullptr, number == 54 || number == 55) << number;
        const size_t count = type == nullptr ? 0 : 1 + 6 * type->fields.size();
        for (size_t i = 0; i < count; ++i) {
            const asn1::Box built = sampler.sample(number, *type);
            UniversalPDU pdu;
            pdu.do_set_data(built.get(), number);
            const platform::Bytes der = test::encodingOf(pdu);
            samples << number << ' ' << platform::toHex(der) << '\n';

            EncodedBuffer input(der);
            ASSERT_EQ(pdu.decode(control, input), 0) << control.getErrorMsg();
            const asn1::Box decoded(number, pdu.get_untyped_data(), *type->ops);
            ASSERT_TRUE(asn1::Box(decoded) == built) << type->name;
        }
    }
    samples.close();
    const auto script = test::sourceDir() / "tests/pkitoolkit/asn1/read_samples.py";
    test::shell("/usr/bin/python3 -B " + test::quote(script) + " samples");
}

}  // namespace

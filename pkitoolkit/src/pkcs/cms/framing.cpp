#include "pkitoolkit/src/pkcs/cms/framing.h"

#include <array>

#include "pkitoolkit/src/asn1/runtime/codec.h"
#include "pkitoolkit/src/asn1/runtime/contents.h"
#include "pkitoolkit/src/asn1/runtime/reader.h"
#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/util.h"
#include "platform/code_page.h"

namespace pkitoolkit::cms {
namespace {

using platform::Bytes;
using platform::ByteView;
using QMPKI::NotYetImplementationException;
using QMPKI::SignedDataException;
namespace oid = QMPKI::oid;

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kObjectIdentifier = 0x06;
constexpr uint8_t kExplicitZero = 0xA0;
constexpr char kAuthenticatedData[] = "1.2.840.113549.1.9.16.1.2";

struct Surroundings {
    Bytes head;
    Bytes tail;
};

void append(Bytes& to, ByteView bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Bytes headerOf(uint8_t identifier, size_t length) {
    std::array<uint8_t, 2 + sizeof length> header{identifier};
    const int lengthSize = Util::LongToASN1Length(length, &header[1]);
    return {header.begin(), header.begin() + 1 + lengthSize};
}

Surroundings surroundings(ByteView elements, std::span<const size_t> place, size_t contentsSize) {
    if (place.empty()) {
        return {};
    }
    asn1::Reader reader(elements, false);
    for (size_t skipped = 0; skipped < place.front(); ++skipped) {
        reader.read();
    }
    const asn1::Element element = reader.read();
    const auto offset = static_cast<size_t>(element.whole.data() - elements.data());
    const Surroundings inner = surroundings(element.contents, place.subspan(1), contentsSize);

    Surroundings outer{platform::toBytes(elements.first(offset)), inner.tail};
    append(outer.head,
           headerOf(element.whole[0], inner.head.size() + contentsSize + inner.tail.size()));
    append(outer.head, inner.head);
    append(outer.tail, elements.subspan(offset + element.whole.size()));
    return outer;
}

struct ContentInfoView {
    OssEncOID type;
    ByteView content;
};

void requireContentInfo(bool condition) {
    if (!condition) {
        throw asn1::Failure{asn1::kUnexpectedTag, "Unexpected tag in ContentInfo"};
    }
}

ByteView readContents(asn1::Reader& reader, uint8_t identifier) {
    const asn1::Element element = reader.read();
    requireContentInfo(element.whole[0] == identifier);
    return element.contents;
}

ContentInfoView readContentInfo(ByteView message) {
    asn1::Reader whole(message, true);
    asn1::Reader fields(readContents(whole, kSequence), true);
    const ByteView type = readContents(fields, kObjectIdentifier);
    asn1::Reader tagged(readContents(fields, kExplicitZero), true);
    const ByteView content = tagged.read().whole;
    requireContentInfo(asn1::isObjectIdentifier(type) && fields.atEnd() && tagged.atEnd());
    return {OssEncOID(type.size(), type.data()), content};
}

const char* messageName(const OssEncOID& type) {
    if (type == oid::id_signedData) {
        return "SignedData";
    }
    if (type == oid::id_envelopedData) {
        return "EnvelopedData";
    }
    return type == oid::id_digestedData ? "DigestedData" : nullptr;
}

[[noreturn]] void refuse(const Logger& log, const OssEncOID& type, Site site) {
    const CodeAt code(kOtherContentType, site);
    if (const char* name = messageName(type)) {
        log.fail<SignedDataException>(
            code, "입력된 데이타는 %s 형식입니다. CMS%s 클래스를 사용해 주십시오."_ko, name, name);
    }
    if (type == oid::id_encryptedData || type == kAuthenticatedData) {
        log.fail<NotYetImplementationException>(
            code, "%s 형식은 지원하지 않습니다."_ko,
            type == oid::id_encryptedData ? "EncryptedData" : "AuthenticatedData");
    }
    log.fail<NotYetImplementationException>(code, "알수 없는 PKCS#7 데이타 타입(%s)입니다."_ko,
                                            type.getDotValNotation());
}

}  // namespace

ByteArray withContentsAt(ByteView elements, const Place& place, ByteView contents) {
    const auto [head, tail] = surroundings(elements, place, contents.size());
    platform::SecretBytes whole;
    whole.reserve(head.size() + contents.size() + tail.size() + 1);
    for (const ByteView part : {ByteView(head), contents, ByteView(tail)}) {
        whole.insert(whole.end(), part.begin(), part.end());
    }
    ByteArray result;
    result.adopt(std::move(whole));
    return result;
}

ByteArray completeMessage(const Logger& log, const ByteArray& record, Place place,
                          const std::optional<Content>& content, const OssEncOID* contentInfoType) {
    ByteArray message = record;
    place.insert(place.begin(), 0);
    if (contentInfoType != nullptr) {
        message = encodeDer<QMPKI::ContentInfo_PDU>(log, {*contentInfoType, record.view()});
        place.insert(place.begin(), {0, 1});
    }
    return content ? withContentsAt(message, place, content->bytes()) : message;
}

Surrounding messageAround(const Logger& log, const ByteArray& record, Place place,
                          uint64_t contentSize, const OssEncOID* contentInfoType) {
    ByteArray message = record;
    place.insert(place.begin(), 0);
    if (contentInfoType != nullptr) {
        message = encodeDer<QMPKI::ContentInfo_PDU>(log, {*contentInfoType, record.view()});
        place.insert(place.begin(), {0, 1});
    }
    auto [head, tail] = surroundings(message, place, static_cast<size_t>(contentSize));
    Surrounding parts;
    parts.head.assign(ByteView(head));
    parts.tail.assign(ByteView(tail));
    return parts;
}

ByteView withoutContentInfo(const Logger& log, ByteView message, const OssEncOID& type, Site site) {
    ContentInfoView info;
    try {
        info = readContentInfo(message);
    } catch (const asn1::Failure& failure) {
        log.debug("OSSASN1Exception : " + failure.message, site);
        return message;
    }
    if (info.type != type) {
        const auto refuseType = [&] { refuse(log, info.type, site); };
        withPlainFailure(log, refuseType, site);
    }
    return info.content;
}

Place encapsulatedContentPlace() {
    return {2, 1, 0};
}

QMPKI::EncapsulatedContentInfo encapsulation(const OssEncOID& type, bool withContent) {
    QMPKI::EncapsulatedContentInfo info(type);
    if (withContent) {
        info.set_eContent({});
    }
    return info;
}

std::optional<Content> takeContent(OssString* field) {
    return field != nullptr ? std::optional(Content::takenFrom(*field)) : std::nullopt;
}

}  // namespace pkitoolkit::cms

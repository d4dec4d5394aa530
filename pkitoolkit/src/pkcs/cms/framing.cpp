/*
 * Puts a ContentInfo around an encoded record and takes it off again, and handles the empty field
 * that stands for a content. On the way out, `inContentInfo` wraps the head and tail of a record,
 * and `joined` sets the content between them. On the way in, `withoutContentInfo` finds the inner
 * record or passes a bare one through, and after decoding `takeContent` moves the content out of
 * its field.
 */
#include "pkitoolkit/src/pkcs/cms/framing.h"

#include "pkitoolkit/src/asn1/runtime/codec.h"
#include "pkitoolkit/src/asn1/runtime/contents.h"
#include "pkitoolkit/src/asn1/runtime/reader.h"
#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "platform/code_page.h"

namespace pkitoolkit::cms {
namespace {

using platform::ByteView;
using QMPKI::NotYetImplementationException;
using QMPKI::SignedDataException;
namespace oid = QMPKI::oid;

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kObjectIdentifier = 0x06;
// Context class 0x80 plus the constructed bit 0x20, with tag number 0.
constexpr uint8_t kExplicitZero = 0xA0;
constexpr char kAuthenticatedData[] = "1.2.840.113549.1.9.16.1.2";

// `content` points into the message that was read, so it is valid only as long as those bytes are.
struct ContentInfoView {
    OssEncOID type;
    ByteView content;
};

// Throws the same type as the ASN.1 reader, so that `withoutContentInfo` handles a wrong structure
// and unreadable bytes in one catch.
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

// Expects a SEQUENCE of an object identifier and an explicit [0] that holds exactly one element. A
// bare EnvelopedData fails at the first field, which is its version, an INTEGER with the tag 0x02
// and not 0x06.
ContentInfoView readContentInfo(ByteView message) {
    asn1::Reader whole(message, true);
    asn1::Reader fields(readContents(whole, kSequence), true);
    const ByteView type = readContents(fields, kObjectIdentifier);
    asn1::Reader tagged(readContents(fields, kExplicitZero), true);
    // Here the whole element is kept, with its tag and length, because the record's decoder needs
    // them.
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

// Types that have a class of their own are answered with its name, known types without one as not
// supported, and the rest with their dotted identifier.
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

Surrounding inContentInfo(const Logger& log, Surrounding record, uint64_t contentSize,
                          const OssEncOID* contentInfoType) {
    if (contentInfoType == nullptr) {
        return record;
    }
    const QMPKI::ContentInfo info(*contentInfoType, OssString());
    // DER writes lengths before contents, so the outer header needs the full size first: a head of
    // 60 bytes, a content of 1000 and a tail of 5 make 1065.
    const uint64_t recordSize = record.head.length() + contentSize + record.tail.length();
    Surrounding outer =
        encodeDerAround<QMPKI::ContentInfo_PDU>(log, info, &info.get_content(), recordSize);
    // The parts nest: the outer head precedes the record's head, and the outer tail follows the
    // record's tail.
    outer.head += record.head;
    record.tail += outer.tail;
    return {std::move(outer.head), std::move(record.tail)};
}

ByteArray joined(const Surrounding& parts, ByteView content) {
    platform::SecretBytes whole;
    // Reserving the full size first keeps the inserts from reallocating and copying the bytes
    // again.
    whole.reserve(parts.head.length() + content.size() + parts.tail.length() + 1);
    for (const ByteView part : {parts.head.view(), content, parts.tail.view()}) {
        whole.insert(whole.end(), part.begin(), part.end());
    }
    ByteArray result;
    result.adopt(std::move(whole));
    return result;
}

// The result is a view into `message`, which must outlive it. Any failure to read a ContentInfo
// means a bare record, so damaged input is returned too, and it is the record's decoder that
// reports it.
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

QMPKI::EncapsulatedContentInfo encapsulation(const OssEncOID& type, bool withContent) {
    QMPKI::EncapsulatedContentInfo info(type);
    if (withContent) {
        info.set_eContent({});
    }
    return info;
}

// A null field gives no value, while a field that is present but empty gives an empty `Content`;
// callers rely on the difference.
std::optional<Content> takeContent(OssString* field) {
    return field != nullptr ? std::optional(Content::takenFrom(*field)) : std::nullopt;
}

}  // namespace pkitoolkit::cms

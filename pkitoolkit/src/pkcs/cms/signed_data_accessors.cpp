/*
 * Reads fields of the record that `impl_` holds, whether it was decoded or built, and turns them
 * into counts, bytes or texts. A signer's fields are reached through `signerInfo`, which checks
 * the index; the attribute getters share `AttributeList`, set up once for signed and once for
 * unsigned attributes. Texts go through `keep` into a single buffer of the object, so each new
 * text replaces the one before. `getContent` does more than read: it also settles which content is
 * signed next.
 */
#include "pkitoolkit/src/asn1/modules/tsp.h"
#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/cms/signed_data_impl.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/util/date_time.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/certificate.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/names.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;

namespace QMPKI {
namespace {

constinit const Logger kLog{"CMSSignedData"};

// For accessors that need one field and have no `withPlainFailure` block of their own. The
// reference points into the record, so it must not be held across a change to the message.
const SignerInfo& signerOf(const CMSSD_impl& message, int signer, Site site = Site::current()) {
    // The return type is spelled out because a lambda without one returns by value: the caller
    // would then get a reference to a copy that is already gone.
    const auto find = [&]() -> const SignerInfo& { return message.signerInfo(signer); };
    return withPlainFailure(kLog, find, site);
}

// An optional list that is absent counts as 0, just like an empty one. `AttributeList::of` is
// where the two are told apart.
int countOf(const OssList* list) {
    return list != nullptr ? static_cast<int>(list->size()) : 0;
}

// A SignerIdentifier is a choice of two forms, and the getter of the form not chosen gives null.
// That null becomes a failure here that names the form the caller asked for.
template <class Value>
const Value& requireNamedBy(const Value* alternative, const char* name) {
    if (alternative == nullptr) {
        kLog.fail<InvalidParameterException>(
            kInvalidArgument, "이 함수는 SignerIdentifier의 %s 만을 꺼낼수 있습니다."_ko, name);
    }
    return *alternative;
}

// One of a signer's two lists of attributes, with the name and the codes of its failures.
struct AttributeList {
    // Finds an attribute by its position. `value` is written first because `valueOf` refuses a
    // null attribute: only after it has returned may `attribute` be dereferenced for the type. A
    // failed lookup therefore leaves both outputs as they were. In a list of two attributes, index
    // 2 finds none and ends in `noAttribute`.
    void read(const CMSSD_impl& message, ByteArray* type, ByteArray* value, int valueIndex,
              int attributeIndex, int signer) const {
        requireOutput(type, "Type");
        requireOutput(value, "Values");
        const Attribute* attribute = elementAt(of(message.signerInfo(signer)), attributeIndex);
        value->assign(valueOf(attribute, valueIndex));
        type->setData(&attribute->get_type());
    }

    // Finds an attribute by its type, given as dotted text. `findAttribute` stops at the first
    // match, so `valueIndex` counts within that one attribute; a later attribute of the same type
    // can be reached only by position.
    void read(const CMSSD_impl& message, ByteArray* value, const ByteArray& typeOid, int valueIndex,
              int signer) const {
        if (typeOid.isEmpty()) {
            kLog.fail<NullPointerException>(kNullArgument, "%s Type OID 가 NULL 입니다."_ko, name);
        }
        requireOutput(value, "Values");
        const CMSSD_impl::Attributes& attributes = of(message.signerInfo(signer));
        const Attribute* attribute = findAttribute(attributes, parseOid(kLog, typeOid.c_str()));
        value->assign(valueOf(attribute, valueIndex));
    }

    void requireOutput(const ByteArray* out, const char* part) const {
        if (out == nullptr) {
            kLog.fail<NullPointerException>(kNullArgument, "%s %s 리턴 메모리가 NULL 입니다."_ko,
                                            name, part);
        }
    }

    // Tells a missing list from one that is present but empty, each with its own code. The list it
    // returns has at least one attribute.
    const CMSSD_impl::Attributes& of(const SignerInfo& info) const {
        const CMSSD_impl::Attributes* attributes = (info.*field)();
        if (attributes == nullptr) {
            kLog.fail<NullPointerException>(absent, "%s 가 없습니다."_ko, name);
        }
        if (attributes->empty()) {
            kLog.fail<NullPointerException>(empty, "%s 꺼내기에 실패하였습니다."_ko, name);
        }
        return *attributes;
    }

    // Accepts a null attribute, so that both forms of `read` can pass on their lookup unchecked.
    // The result is a view of the value's encoding within the record, and both callers hand it to
    // `assign` at once.
    platform::ByteView valueOf(const Attribute* attribute, int index) const {
        if (attribute == nullptr) {
            kLog.fail<NullPointerException>(noAttribute, "%s 꺼내기에 실패하였습니다."_ko, name);
        }
        const OssOpen* value = elementAt(attribute->get_values(), index);
        if (value == nullptr) {
            kLog.fail<NullPointerException>(noValue, "%s value 꺼내기에 실패하였습니다."_ko, name);
        }
        return value->encoded();
    }

    // The getter of the list to read, called on the signer at hand. It is what makes one set of
    // methods serve both lists.
    const CMSSD_impl::Attributes* (SignerInfo::*field)() const;
    const char* name;
    // The four codes follow the order of the search: no list, a list without attributes, no such
    // attribute, no such value in it.
    int absent;
    int empty;
    int noAttribute;
    int noValue;
};

// Designated initialisers must keep the order in which the members are declared, and they need a
// struct without constructors.
constexpr AttributeList kSigned{.field = &SignerInfo::get_signedAttrs,
                                .name = "SignedAttribute",
                                .absent = kSignedAttributesAbsent,
                                .empty = kSignedAttributesEmpty,
                                .noAttribute = kNoSuchSignedAttribute,
                                .noValue = kNoSuchSignedValue};

constexpr AttributeList kUnsigned{.field = &SignerInfo::get_unsignedAttrs,
                                  .name = "UnsignedAttribute",
                                  .absent = kUnsignedAttributesAbsent,
                                  .empty = kUnsignedAttributesEmpty,
                                  .noAttribute = kNoSuchUnsignedAttribute,
                                  .noValue = kNoSuchUnsignedValue};

}  // namespace

int CMSSignedData::getCMSVersion() const {
    return impl_->record().get_version();
}

const char* CMSSignedData::getContentType() {
    return keep(impl_->record().get_encapContentInfo().get_eContentType().getDotValNotation());
}

// `out` is also an input. If the message carries content, `out` receives it and that content is
// signed next. If not, `out` keeps its bytes, and these are taken as the detached content to sign,
// so a caller who means to add a signature fills `out` beforehand.
void CMSSignedData::getContent(ByteArray* out) {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, out);
        const std::optional<Content>& carried = impl_->carriedContent();
        if (carried) {
            out->assign(carried->bytes());
        }
        impl_->loadContent(carried ? Content() : impl_->contentOf(*out));
    });
}

int CMSSignedData::getCertificateCount() const {
    return countOf(impl_->record().get_certificates());
}

// A negative index fails even when the message has no certificates. After that check, a missing
// list returns quietly with `out` unchanged, while an index past the end clears `out` and fails:
// with two certificates, 0 and 1 are valid and 2 is not.
void CMSSignedData::getCertificate(ByteArray* out, int index) const {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, out);
        if (index < 0) {
            kLog.fail<ArrayIndexException>(kInvalidArgument,
                                           "요청한  인덱스(%d)가 0보다 작습니다."_ko, index);
        }
        const CertificateSet* certificates = impl_->record().get_certificates();
        if (certificates == nullptr) {
            return;
        }
        const CertificateChoices* choice = elementAt(*certificates, index);
        if (choice == nullptr) {
            out->clear();
            kLog.fail<NullPointerException>(
                kIndexPastEnd, "요청한 인덱스(%d)가 인증서 갯수보다 큽니다."_ko, index);
        }
        *out = asDecodingFailure(kLog, [&] {
            return encodeDer<Certificate_PDU>(kLog, *choice->get_certificate(),
                                              CMSSD_impl::kCoding);
        });
    });
}

int CMSSignedData::getCRLCount() const {
    return countOf(impl_->record().get_crls());
}

// Like `getCertificate`, it returns quietly when the list is missing and clears `out` when the
// index is past the end. An entry that is not a plain CRL fails as unsupported and leaves `out`
// alone; the text of that failure gives the form it has.
void CMSSignedData::getCRL(ByteArray* out, int index) const {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, out);
        const RevocationInfoChoices* crls = impl_->record().get_crls();
        if (crls == nullptr) {
            return;
        }
        const RevocationInfoChoice* choice = elementAt(*crls, index);
        if (choice == nullptr) {
            out->clear();
            kLog.fail<NullPointerException>(kIndexPastEnd,
                                            "요청한 인덱스(%d)가 CRL 갯수보다 큽니다."_ko, index);
        }
        if (choice->get_crl() == nullptr) {
            kLog.fail<NotYetImplementationException>(
                kNotSupported, "PKCS#7의 RevocationInfoChoices에는 crl만 가능합니다.%d"_ko,
                choice->get_selection());
        }
        *out = encodeDer<CertificateList_PDU>(kLog, *choice->get_crl(), CMSSD_impl::kCoding);
    });
}

int CMSSignedData::getSignerInfoCount() const {
    // The signerInfos field is not optional, so its address is taken merely to fit `countOf`.
    return countOf(&impl_->record().get_signerInfos());
}

int CMSSignedData::getSignerInfoVersion(int signer) const {
    return signerOf(*impl_, signer).get_version();
}

const char* CMSSignedData::getDigestAlgorithmOID(int signer) {
    return keep(signerOf(*impl_, signer).get_digestAlgorithm().get_algorithm().getDotValNotation());
}

const char* CMSSignedData::getSignatureAlgorithm(int signer) {
    const SignerInfo& info = signerOf(*impl_, signer);
    return keep(info.get_signatureAlgorithm().get_algorithm().getDotValNotation());
}

void CMSSignedData::getSignerInfoSignature(ByteArray* out, int signer) const {
    withPlainFailure(kLog, [&] {
        requireGiven(kLog, out).assign(impl_->signerInfo(signer).get_signature().bytes());
    });
}

void CMSSignedData::getSignerInfoSKI(ByteArray* out, int signer) const {
    withPlainFailure(kLog, [&] {
        // The form of the identifier is checked before `out`, so a signer named by issuer and
        // serial number is reported first.
        const OssString& keyId = requireNamedBy(
            impl_->signerInfo(signer).get_sid().get_subjectKeyIdentifier(), "subjectKeyIdentifier");
        requireGiven(kLog, out).assign(keyId.bytes());
    });
}

// The issuer is given as text and the serial number as the bytes of the integer. Both come from
// the same identifier, so a signer named by key identifier yields neither.
void CMSSignedData::getSignerInfoIAS(ByteArray* issuerDN, ByteArray* serial, int signer) const {
    withPlainFailure(kLog, [&] {
        const IssuerAndSerialNumber& named =
            requireNamedBy(impl_->signerInfo(signer).get_sid().get_issuerAndSerialNumber(),
                           "issuerAndSerialNumber");
        requireGiven(kLog, issuerDN).assign(PKIName::textOf(named.get_issuer()));
        Util::HugeIntToByteArray(&named.get_serialNumber(), &requireGiven(kLog, serial));
    });
}

void CMSSignedData::getSignerCertificate(ByteArray* out, int signer) const {
    withPlainFailure(kLog, [&] { requireGiven(kLog, out) = impl_->signerCertificate(signer); });
}

const char* CMSSignedData::getSignerDN(int signer) {
    return withPlainFailure(kLog, [&] {
        const ByteArray der = impl_->signerCertificate(signer);
        // No carried certificate is not a failure: the kept text becomes empty, which also
        // replaces the text of an earlier call.
        if (der.isEmpty()) {
            return keep({});
        }
        X509Certificate certificate;
        certificate.decode(der);
        // The decoded certificate ends with this block, so its name has to be put into `text_`
        // before a pointer to it can be returned.
        return keep(certificate.getSubjectDN());
    });
}

// A signer without signed attributes, or without this one among them, gives an empty text. An
// attribute that is there but holds no value is a failure instead.
const char* CMSSignedData::getSigningTime(int signer) {
    return withPlainFailure(kLog, [&] {
        const CMSSD_impl::Attributes* attributes = impl_->signerInfo(signer).get_signedAttrs();
        const Attribute* attribute =
            attributes != nullptr ? findAttribute(*attributes, oid::id_signingTime) : nullptr;
        if (attribute == nullptr) {
            return keep({});
        }
        // An attribute may be decoded without values, and `front` must not be called on an empty
        // list. Of several values, only the first is read.
        if (attribute->get_values().empty()) {
            kLog.fail<NullPointerException>(kSigningTimeMissing,
                                            "SigningTime 구조에 값이 없습니다."_ko);
        }
        const Time time = decodeDer<Time_PDU>(kLog, attribute->get_values().front().encoded());
        DateTime moment;
        moment.fromASN1Time(&time);
        return keep(moment.toString(true));
    });
}

// Gives 0 for an absent list, where `getSignedAttribute` would fail. A caller can therefore loop
// from 0 up to this count without meeting that failure.
int CMSSignedData::getSignedAttributeCount(int signer) const {
    return countOf(signerOf(*impl_, signer).get_signedAttrs());
}

void CMSSignedData::getSignedAttribute(ByteArray* type, ByteArray* value, int valueIndex,
                                       int attributeIndex, int signer) const {
    withPlainFailure(
        kLog, [&] { kSigned.read(*impl_, type, value, valueIndex, attributeIndex, signer); });
}

void CMSSignedData::getSignedAttribute(ByteArray* value, const ByteArray& typeOid, int valueIndex,
                                       int signer) const {
    withPlainFailure(kLog, [&] { kSigned.read(*impl_, value, typeOid, valueIndex, signer); });
}

int CMSSignedData::getUnsignedAttributeCount(int signer) const {
    return countOf(signerOf(*impl_, signer).get_unsignedAttrs());
}

void CMSSignedData::getUnsignedAttribute(ByteArray* type, ByteArray* value, int valueIndex,
                                         int attributeIndex, int signer) const {
    withPlainFailure(
        kLog, [&] { kUnsigned.read(*impl_, type, value, valueIndex, attributeIndex, signer); });
}

void CMSSignedData::getUnsignedAttribute(ByteArray* value, const ByteArray& typeOid, int valueIndex,
                                         int signer) const {
    withPlainFailure(kLog, [&] { kUnsigned.read(*impl_, value, typeOid, valueIndex, signer); });
}

// `read` parses the type from text, so the OID is first turned into a `ByteArray`. `valueIndex`
// chooses among the values of the first time-stamp attribute, and 0 is the first token.
void CMSSignedData::getTimeStampToken(ByteArray* out, int valueIndex, int signer) const {
    getUnsignedAttribute(out, ByteArray(&oid::id_aa_timeStampToken), valueIndex, signer);
}

// One buffer serves all the text getters, which is why they are not const. After `getSignerDN(0)`
// and then `getSignerDN(1)`, only the second pointer may still be used.
const char* CMSSignedData::keep(std::string_view text) {
    text_.assign(text);
    return text_.charData();
}

}  // namespace QMPKI

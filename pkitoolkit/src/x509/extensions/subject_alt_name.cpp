#include "pkitoolkit/src/x509/extensions/subject_alt_name.h"

#include "pkitoolkit/src/crypto/cipher.h"
#include "pkitoolkit/src/crypto/message_digest.h"
#include "pkitoolkit/src/crypto/rsa_keys.h"
#include "pkitoolkit/src/util/der.h"
#include "pkitoolkit/src/util/guards.h"
#include "pkitoolkit/src/util/qt_text.h"
#include "pkitoolkit/src/util/util.h"
#include "pkitoolkit/src/x509/codes.h"
#include "pkitoolkit/src/x509/extensions/element_at.h"
#include "pkitoolkit/src/x509/names.h"
#include "platform/code_page.h"

using namespace pkitoolkit;
using platform::ByteView;

namespace {

constinit const Logger kLog{"PKISubjectAltName"};

ByteArray digestTwice(const QMPKI::AlgorithmIdentifier& algorithm, ByteArray data) {
    const std::unique_ptr<MessageDigest> digest(
        MessageDigest::getInstanceByOID(algorithm.get_algorithm().getDotValNotation().c_str()));
    // The running form, because the one-call form refuses empty data.
    digest->update(data);
    digest->digest(&data);
    digest->digest(data, &data);
    return data;
}

// The KISA form.
ByteArray makeHashContent(const QMPKI::AlgorithmIdentifier& algorithm, ByteView idn,
                          ByteView random) {
    return digestTwice(algorithm, encodeDer<QMPKI::HashContent_PDU>(kLog, {idn, random}));
}

// The KIEC form.
ByteArray makeHashedIDNInfo(const QMPKI::AlgorithmIdentifier& algorithm, ByteView idn,
                            ByteView random) {
    return digestTwice(algorithm, ByteArray(idn) + ByteArray(random));
}

template <class Pdu>
typename Pdu::Value valueOf(const QMPKI::AttributeTypeAndValue& attribute,
                            const std::string& ifMissing) {
    const OssOpen& open = attribute.get_value();
    if (const auto* decoded = open.decoded<Pdu>()) {
        return *decoded;
    }
    if (!open.has_encoded()) {
        kLog.fail<QMPKI::NullPointerException>(kIdentityDataMissing, ifMissing);
    }
    return decodeDer<Pdu>(kLog, open.encoded());
}

QMPKI::VID vidOf(const QMPKI::AttributeTypeAndValue& attribute) {
    return valueOf<QMPKI::VID_PDU>(attribute,
                                   "KISA VID의 구조안에서 Attribute를 찾을수가 없습니다."_ko);
}

QMPKI::HashedIDNInfo hashedIdnOf(const QMPKI::AttributeTypeAndValue& attribute) {
    return valueOf<QMPKI::HashedIDNInfo_PDU>(
        attribute, "KIEC HashedIDNInfo의 구조안에서 Attribute를 찾을수가 없습니다."_ko);
}

void requireGiven(const void* argument, Site site = Site::current()) {
    if (argument == nullptr) {
        kLog.fail<QMPKI::NullPointerException>({kNullArgument, site}, "입력인자가 NULL 입니다."_ko);
    }
}

QMPKI::AlgorithmIdentifier digestOfAlgorithm(const char* name) {
    const pki_algorithm_info* row = Util::find_algorithm_info_by_name(name);
    const OssEncOID* digest = row != nullptr ? Util::getHashAlgorithm(row->oid) : nullptr;
    if (digest == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(kUnknownAlgorithm,
                                                   "해당 알고리즘을 찾을 수 없습니다. (%s)\n"_ko,
                                                   name != nullptr ? name : "");
    }
    return QMPKI::AlgorithmIdentifier(*digest);
}

// A failed encoding fills `format`; any other failure leaves as a plain `PKIException`.
template <class Body>
decltype(auto) building(const std::string& format, Body body, Site site = Site::current()) {
    const auto passOn = [&](const QMPKI::PKIException& failure) {
        if (dynamic_cast<const QMPKI::ASN1EncodingException*>(&failure) != nullptr) {
            kLog.fail<QMPKI::ASN1EncodingException>({kEncodingFailed, site}, format,
                                                    failure.what());
        }
        kLog.fail<QMPKI::PKIException>({failure.getErrorCode(), site}, "%s", failure.what());
    };
    return guarded(kLog, body, passOn, site);
}

}  // namespace

PKISubjectAltName::PKISubjectAltName(bool critical)
    : BasicExtension("PKISubjectAltName", critical) {}

void PKISubjectAltName::set(const QMPKI::GeneralNames* names) {
    if (names == nullptr) {
        return;
    }
    names_ = *names;
    for (const QMPKI::GeneralName& name : *names_) {
        const QMPKI::AnotherName* other = name.get_otherName();
        if (other == nullptr || other->get_type_id() != QMPKI::oid::id_kisa_identifyData) {
            continue;
        }
        identity_.reset();
        if (other->get_value().empty()) {
            kLog.fail<QMPKI::NullPointerException>(
                kIdentityDataMissing, "KISA VID의 구조안에서 IdentifyData를 찾을수가 없습니다."_ko);
        }
        identity_ = decodeDer<QMPKI::IdentifyData_PDU>(kLog, other->get_value().bytes());
        realName_ = platform::fromUtf8(identity_->get_realName().text());
        return;
    }
}

void PKISubjectAltName::getSubjectAltName(ByteArray& out) const {
    if (names_) {
        out += encodeDer<QMPKI::SubjectAltName_PDU>(kLog, *names_);
    }
}

void* PKISubjectAltName::getGeneralName(QString* text, int index, int* type) {
    if (!names_ || text == nullptr) {
        kLog.fail<QMPKI::NullPointerException>(kNullArgument,
                                               "GeneralNames의 파라미터가 NULL입니다."_ko);
    }
    text->clear();
    QMPKI::GeneralName* name = elementAt(*names_, index);
    if (name == nullptr) {
        return nullptr;
    }
    ByteArray local;
    const GeneralName_en kind = PKIGeneralName::getGeneralName(name, &local);
    *text = toQString(local.text());
    if (type != nullptr) {
        *type = kind;
    }
    for (void* value : std::initializer_list<void*>{name->get_otherName(), name->get_rfc822Name(),
                                                    name->get_dNSName(), name->get_directoryName(),
                                                    name->get_uniformResourceIdentifier(),
                                                    name->get_iPAddress()}) {
        if (value != nullptr) {
            return value;
        }
    }
    kLog.debug("x400Address, ediPartyName, registeredID 는 지원하지 않습니다. : return = NULL"_ko);
    return nullptr;
}

const asn1::List<QMPKI::AttributeTypeAndValue>& PKISubjectAltName::userInfo() const {
    if (!identity_ || !identity_->userInfo_is_present() || identity_->get_userInfo()->empty()) {
        kLog.fail<QMPKI::NullPointerException>(
            kUserInfoMissing, "KISA VID의 구조안에서 userInfo를 찾을수가 없습니다."_ko);
    }
    return *identity_->get_userInfo();
}

bool PKISubjectAltName::verifyIDN(const ByteArray& random, const char* idn) const {
    const ByteArray number(idn);
    for (const QMPKI::AttributeTypeAndValue& attribute : userInfo()) {
        if (attribute.get_type() == QMPKI::oid::id_VID) {
            const QMPKI::VID vid = vidOf(attribute);
            return platform::equalInConstantTime(makeHashContent(vid.get_hashAlg(), number, random),
                                                 vid.get_virtualID().bytes());
        }
        if (attribute.get_type() == QMPKI::id_kiec_HashedIDNInfo) {
            const QMPKI::HashedIDNInfo info = hashedIdnOf(attribute);
            return platform::equalInConstantTime(
                makeHashedIDNInfo(info.get_hashAlg(), number, random),
                info.get_hashedIDN().bytes());
        }
    }
    return false;
}

void PKISubjectAltName::getHashedIDN(ByteArray* hash, ByteArray* hashAlgorithm) {
    if (identity_ && !identity_->userInfo_is_present()) {
        identity_.reset();
    }
    const QMPKI::HashedIDNInfo info = hashedIdnOf(userInfo().front());
    if (hash != nullptr) {
        hash->assign(info.get_hashedIDN().bytes());
    }
    if (hashAlgorithm != nullptr) {
        hashAlgorithm->assign(info.get_hashAlg().get_algorithm().getDotValNotation());
    }
}

void PKISubjectAltName::makeVID(QMPKI::VID* vid, const char* algorithm) const {
    requireGiven(vid);
    building("VID 생성 실패: %s"_ko, [&] {
        const QMPKI::AlgorithmIdentifier digest = digestOfAlgorithm(algorithm);
        *vid = {digest, makeHashContent(digest, idn_, random_).view()};
    });
}

QMPKI::EncryptedVID* PKISubjectAltName::makeEncryptedVID(
    const QMPKI::VID* vid, const RSAPublicKey* key, const char* algorithm,
    const QMPKI::IssuerAndSerialNumber* certID) const {
    requireGiven(vid);
    requireGiven(key);
    requireGiven(certID);
    return building("EncryptedVID 생성 실패: %s"_ko, [&] {
        digestOfAlgorithm(algorithm);
        const std::unique_ptr<Cipher> cipher(Cipher::getInstance("RSA/PKCS1_5/PKCS1Padding"));
        cipher->init(ENCRYPT_MODE, *key);
        ByteArray encrypted;
        cipher->doFinal(encodeDer<QMPKI::EncryptContent_PDU>(kLog, {*vid, ByteView(random_)}),
                        &encrypted);
        return new QMPKI::EncryptedVID(0, vid->get_hashAlg(),
                                       QMPKI::AlgorithmIdentifier(QMPKI::oid::rsaEncryption),
                                       *certID, encrypted.view());
    });
}

QMPKI::AttributeTypeAndValue PKISubjectAltName::makeUserAttribute(bool kiec,
                                                                  AlgorithmType type) const {
    const OssEncOID* oid = Util::getHashAlgorithm(type);
    if (oid == nullptr) {
        kLog.fail<QMPKI::NoSuchAlgorithmException>(
            kUnknownAlgorithm, "해당 알고리즘을 찾을 수 없습니다.(%d)"_ko, type);
    }
    const QMPKI::AlgorithmIdentifier digest(*oid);
    if (kiec) {
        const QMPKI::HashedIDNInfo info(digest, makeHashedIDNInfo(digest, idn_, random_).view());
        return {QMPKI::id_kiec_HashedIDNInfo, OssOpen::of<QMPKI::HashedIDNInfo_PDU>(info)};
    }
    const QMPKI::VID vid(digest, makeHashContent(digest, idn_, random_).view());
    return {QMPKI::oid::id_VID, OssOpen::of<QMPKI::VID_PDU>(vid)};
}

void PKISubjectAltName::makeIdentifyData(bool kiec, ByteArray* out, AlgorithmType type) {
    building("%s", [&] {
        const QMPKI::AttributeTypeAndValue attribute = makeUserAttribute(kiec, type);
        QMPKI::IdentifyData identity;
        Util::toUtf8String(realName_.c_str(), &identity.get_realName());
        if (kiec || (!idn_.empty() && !random_.empty())) {
            identity.ensure_userInfo().push_back(attribute);
        }
        const ByteArray der =
            encodeDer<QMPKI::IdentifyData_PDU>(kLog, identity, Coding::Unconstrained);
        names_.emplace().emplace_back().set_otherName(
            {QMPKI::oid::id_kisa_identifyData, der.view()});
        if (out != nullptr) {
            *out = encodeDer<QMPKI::SubjectAltName_PDU>(kLog, *names_, Coding::Unconstrained);
        }
    });
}

void PKISubjectAltName::clear() {
    setCritical(false);
    names_.reset();
    identity_.reset();
}

QMPKI::Extension* PKISubjectAltName::toExtension() {
    if (!names_) {
        kLog.debug("PKISubjectAltName 데이터가 없습니다. : return NULL"_ko);
        return nullptr;
    }
    return fillRecord<QMPKI::SubjectAltName_PDU>(extension_id::kSubjectAltName, *names_);
}

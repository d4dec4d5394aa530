#include "pkitoolkit/src/pkcs/cms/digested_data.h"

#include "pkitoolkit/src/pkcs/cms/codes.h"
#include "pkitoolkit/src/pkcs/cms/framing.h"
#include "pkitoolkit/src/pkcs/common.h"
#include "pkitoolkit/src/util/util.h"

using namespace pkitoolkit;
using namespace pkitoolkit::cms;
using namespace QMPKI;

namespace {

constinit const Logger kLog{"CMSDigestedData"};
constinit const Logger kImplLog{"CMSDD_impl"};

}  // namespace

class CMSDD_impl : public LogUtil {
public:
    CMSDD_impl() : LogUtil(kImplLog) {}

    void digest(const Content& content, bool inContentInfo, ByteArray* out);
    bool digestCheck(platform::ByteView detached);

    // Its eContent is empty: the bytes are `carried`.
    DigestedData record;
    std::optional<Content> carried;

    OssEncOID digestAlgorithm = oid::id_sha1;
    OssEncOID contentType = oid::id_data;
    bool includeContent = true;
};

void CMSDD_impl::digest(const Content& content, bool inContentInfo, ByteArray* out) {
    withPlainFailure(kImplLog, [&] {
        requireGiven(kImplLog, out);
        record = DigestedData(
            contentType == oid::id_data ? CMSVersion_values::v0 : CMSVersion_values::v2,
            AlgorithmIdentifier(digestAlgorithm), encapsulation(contentType, includeContent),
            content.digest(digestAlgorithm).view());
    });
    carried = includeContent ? std::optional(content) : std::nullopt;
    *out = completeMessage<DigestedData_PDU>(kImplLog, record,
                                             record.get_encapContentInfo().get_eContent(), carried,
                                             inContentInfo ? &oid::id_digestedData : nullptr);
}

bool CMSDD_impl::digestCheck(platform::ByteView detached) {
    if (!carried && detached.empty()) {
        kImplLog.fail<NullPointerException>(kContentMissing,
                                            "DigestedData 확인시 사용할 Content 가 없습니다."_ko);
    }
    digestAlgorithm = record.get_digestAlgorithm().get_algorithm();
    const ByteArray actual = digestOf(digestAlgorithm, carried ? carried->bytes() : detached);
    if (actual.text() != record.get_digest().text()) {
        kImplLog.debug("입력한 Data와 Digest한 Data가 서로 다릅니다. : return false"_ko);
        return false;
    }
    return true;
}

CMSDigestedData::CMSDigestedData() : LogUtil(kLog), impl_(std::make_unique<CMSDD_impl>()) {}

CMSDigestedData::~CMSDigestedData() = default;

void CMSDigestedData::clear() {
    makeContentInfo_ = false;
    impl_ = std::make_unique<CMSDD_impl>();
}

void CMSDigestedData::setMakeContentInfoType(bool on) {
    makeContentInfo_ = on;
}

void CMSDigestedData::setDigestedAlgorithmOID(const char* oid) {
    if (oid != nullptr) {
        impl_->digestAlgorithm = parseOid(kLog, oid);
    }
}

void CMSDigestedData::setDigestedAlgorithmOID(AlgorithmType type) {
    if (Util::find_algorithm_info_by_type(type, &impl_->digestAlgorithm) == nullptr) {
        kLog.fail<NoSuchAlgorithmException>(kUnknownAlgorithm,
                                            "해당 알고리즘을 찾을수가 없습니다. (%d)"_ko, type);
    }
}

void CMSDigestedData::setContentTypeOID(const char* oid) {
    if (oid != nullptr) {
        impl_->contentType = parseOid(kLog, oid);
    }
}

void CMSDigestedData::setIncludeContent(bool on) {
    impl_->includeContent = on;
}

void CMSDigestedData::digest(const ByteArray& content, ByteArray* out) {
    impl_->digest(Content(content), makeContentInfo_, out);
}

void CMSDigestedData::digest(const char* path, ByteArray* out) {
    impl_->digest(Content(loadFile(path)), makeContentInfo_, out);
}

void CMSDigestedData::decode(const ByteArray& der) {
    impl_->record = decodeDer<DigestedData_PDU>(
        kLog, withoutContentInfo(kLog, der, oid::id_digestedData), Coding::OpenValuesEncoded);
    impl_->carried = takeContent(impl_->record.get_encapContentInfo().get_eContent());
}

void CMSDigestedData::decodeFile(const char* path) {
    decode(loadFile(path));
}

bool CMSDigestedData::verify(const ByteArray& content) {
    return impl_->digestCheck(content);
}

bool CMSDigestedData::verify(const char* path) {
    return verify(loadFile(path));
}

int CMSDigestedData::getCMSVersion() const {
    return impl_->record.get_version();
}

const char* CMSDigestedData::getDigestAlgorithmOID() {
    return keepDotted(algorithmText_, impl_->record.get_digestAlgorithm().get_algorithm());
}

const char* CMSDigestedData::getContentTypeOID() {
    return keepDotted(contentTypeText_, impl_->record.get_encapContentInfo().get_eContentType());
}

void CMSDigestedData::getContent(ByteArray* out) const {
    requireGiven(kLog, out);
    if (impl_->carried) {
        out->assign(impl_->carried->bytes());
    }
}

void CMSDigestedData::getDigest(ByteArray* out) const {
    requireGiven(kLog, out).assign(impl_->record.get_digest().bytes());
}

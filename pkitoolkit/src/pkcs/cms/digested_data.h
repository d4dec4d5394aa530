// CMS DigestedData (RFC 5652, section 7).
//
// One thread uses an object at a time. Failures are `PKIException`s, told apart by their code
// (codes.h). The forms that take a path read the content from that file.
#pragma once

#include <memory>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/algorithm_info.h"
#include "pkitoolkit/src/util/byte_array.h"

class CMSDD_impl;

class PKI_API CMSDigestedData : public LogUtil {
public:
    CMSDigestedData();
    CMSDigestedData(const CMSDigestedData&) = delete;
    CMSDigestedData& operator=(const CMSDigestedData&) = delete;
    ~CMSDigestedData() override;

    // Back to the start: a bare message of id-data under SHA-1 that carries its content.
    void clear();

    void setMakeContentInfoType(bool on);
    // Identifiers are dotted texts; null changes nothing. An unknown type is 2005.
    void setDigestedAlgorithmOID(const char* oid);
    void setDigestedAlgorithmOID(AlgorithmType type);
    void setContentTypeOID(const char* oid);
    void setIncludeContent(bool on);
    void digest(const ByteArray& content, ByteArray* out);
    void digest(const char* path, ByteArray* out);

    // Bare or inside a ContentInfo, in DER or BER.
    void decode(const ByteArray& der);
    void decodeFile(const char* path);
    // The argument only counts when the message carries no content.
    [[nodiscard]] bool verify(const ByteArray& content);
    [[nodiscard]] bool verify(const char* path);

    int getCMSVersion() const;
    // Dotted texts, valid until the message changes.
    const char* getDigestAlgorithmOID();
    const char* getContentTypeOID();
    // `out` stays as it was when the message carries none.
    void getContent(ByteArray* out) const;
    void getDigest(ByteArray* out) const;

private:
    std::unique_ptr<CMSDD_impl> impl_;
    bool makeContentInfo_ = false;
    ByteArray algorithmText_;
    ByteArray contentTypeText_;
};

// A signed registration file: the bytes, name and time of one file, and a detached SignedData over
// the bytes alone. It is stored as a SignedRegistration without the header of its SEQUENCE.
//
// The caller deletes each array that is returned. `sign`, `encode` and `verify` fail with
// `SignedRegistrationException` 4107, whose text ends in the reason.
#pragma once

#include <memory>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "pkitoolkit/src/util/byte_array.h"

class PKI_API SignedReg : public LogUtil {
public:
    // What `sign` puts into the SignedData beside the signer's certificate.
    struct Options {
        bool signingTime = true;
        bool caCertificates = false;
        bool crl = false;
    };

    SignedReg();
    explicit SignedReg(Options options);
    SignedReg(const SignedReg&) = delete;
    SignedReg& operator=(const SignedReg&) = delete;
    ~SignedReg() override;

    // Signs the file at `contentPath`, or with null what was set or decoded, and returns the stored
    // form. Earlier signatures stay as long as the content is the one that they were made over.
    [[nodiscard]] ByteArray* sign(const ByteArray* certificate, const ByteArray* password,
                                  const ByteArray* encryptedKey, const ByteArray* contentPath);
    // Checks the signatures that were made or decoded last, and nothing about their certificates.
    // False only when there is none.
    [[nodiscard]] bool verify() const;

    void decode(const ByteArray& stored);
    void decodeFile(const char* path);
    [[nodiscard]] ByteArray* encode() const;
    void encodeFile(const char* path) const;

    // A ContentInfo. One that is set here is encoded, but not seen by `sign` or `verify`.
    [[nodiscard]] ByteArray* getSignedData() const;
    void setSignedData(const ByteArray* der);
    // A decoded name is neither signed nor checked: it may hold a path.
    [[nodiscard]] ByteArray* getContentFileName() const;
    void setContentFileName(const char* name);
    // "yyyy-MM-dd HH:mm:ss" in local time.
    [[nodiscard]] ByteArray* getGenTime() const;
    void setGenTime(const ByteArray* time);
    [[nodiscard]] ByteArray* getContent() const;
    void setContent(const ByteArray* bytes);

private:
    struct State;

    void loadContentFile(const ByteArray& path);

    Options options_;
    std::unique_ptr<State> state_;
};

// The toolkit reports every failure by throwing one of these. The class tells the kind of failure,
// `getErrorCode` the exact case and `what` gives a CP949 message of at most 1023 bytes. Inside the
// toolkit they are thrown through `Logger::fail`.
#pragma once

#include <array>
#include <exception>
#include <string>

#include "pkitoolkit/src/export.h"
#include "pkitoolkit/src/log/log_util.h"
#include "platform/format.h"

namespace pkitoolkit {

// The codes that mean the same throughout the toolkit.
inline constexpr int kToolkitNotStarted = -1;
inline constexpr int kFileMissing = 1001;
inline constexpr int kDriverMissing = 1002;
inline constexpr int kFileExists = 1004;
inline constexpr int kFolderNotCreated = 1005;
inline constexpr int kFileInaccessible = 1006;
inline constexpr int kValueNotSet = 1007;
inline constexpr int kNullArgument = 1008;
inline constexpr int kInvalidArgument = 1009;
inline constexpr int kDirectoryNotInitialized = 1010;
inline constexpr int kDirectoryUnreachable = 1011;
inline constexpr int kDirectorySearchFailed = 1012;
inline constexpr int kShortWrite = 1013;
inline constexpr int kDecodingFailed = 2001;
inline constexpr int kEncodingFailed = 2002;
inline constexpr int kEncryptionFailed = 2003;
inline constexpr int kUnknownAlgorithm = 2005;
inline constexpr int kHashingFailed = 2006;
inline constexpr int kNotInitialized = 2007;
inline constexpr int kNotSupported = 2008;
inline constexpr int kInvalidPrivateKey = 2009;
inline constexpr int kCaInfoMissing = 2010;
inline constexpr int kDistributionPointMissing = 3003;

}  // namespace pkitoolkit

namespace QMPKI {

class PKI_API PKIException : public std::exception, public LogUtil {
public:
    static constexpr const char* kClassName = "PKIException";

    PKIException() = default;

    // `format` and `args` are those of `platform::printfFormat`.
    template <class... Args>
    PKIException(int code, const std::string& format, const Args&... args) : code_(code) {
        setMessage(platform::printfFormat(format, args...));
    }

    int getErrorCode() const { return code_; }
    const char* what() const noexcept override;

private:
    void setMessage(const std::string& message);

    std::array<char, 1024> message_{};
    int code_ = 0;
};

// Carries an error number of the ASN.1 runtime to the code that made the call, which turns it into
// an ordinary toolkit exception.
class PKI_API OSSASN1Exception : public PKIException {
public:
    explicit OSSASN1Exception(int runtimeCode) : runtimeCode_(runtimeCode) {}

    int get_code() const { return runtimeCode_; }

private:
    int runtimeCode_;
};

#define PKI_EXCEPTION(Name)                              \
    class PKI_API Name : public PKIException {           \
    public:                                              \
        static constexpr const char* kClassName = #Name; \
        using PKIException::PKIException;                \
    }

PKI_EXCEPTION(EncryptionException);
PKI_EXCEPTION(InvalidKeyLengthException);
PKI_EXCEPTION(InvalidPrivateKeyInfoException);
PKI_EXCEPTION(InvalidParameterException);
PKI_EXCEPTION(ArrayIndexException);
PKI_EXCEPTION(NullPointerException);
PKI_EXCEPTION(MemoryAllocationException);
PKI_EXCEPTION(NoSuchAlgorithmException);
PKI_EXCEPTION(NotYetImplementationException);
PKI_EXCEPTION(InitializationException);
PKI_EXCEPTION(ASN1EncodingException);
PKI_EXCEPTION(ASN1DecodingException);
PKI_EXCEPTION(HashingException);
PKI_EXCEPTION(FileNotFoundException);
PKI_EXCEPTION(FileExistException);
PKI_EXCEPTION(FileWrittingSizeException);
PKI_EXCEPTION(InvalidCertificatException);
PKI_EXCEPTION(SignedDataException);
PKI_EXCEPTION(DeviceErrorException);
PKI_EXCEPTION(SessionErrorException);
PKI_EXCEPTION(KCertificateValidationException);
PKI_EXCEPTION(CertificateNonCriticalException);
PKI_EXCEPTION(KCertificateParsingException);
PKI_EXCEPTION(CRLDPNotExistException);
PKI_EXCEPTION(CertificatePolicyNotAllowException);
PKI_EXCEPTION(CMPException);
PKI_EXCEPTION(LDAPException);
PKI_EXCEPTION(OCSPException);
PKI_EXCEPTION(TSAException);
PKI_EXCEPTION(DVCSException);
PKI_EXCEPTION(ARCCertException);
PKI_EXCEPTION(SignedRegistrationException);

#undef PKI_EXCEPTION

}  // namespace QMPKI

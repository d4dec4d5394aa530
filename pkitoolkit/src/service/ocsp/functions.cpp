#include "pkitoolkit/src/service/ocsp/functions.h"

#include <QDateTime>
#include <cstdio>

#include "pkitoolkit/src/service/common.h"
#include "pkitoolkit/src/service/ocsp/codes.h"
#include "pkitoolkit/src/service/ocsp/ocsp.h"
#include "pkitoolkit/src/toolkit_main.h"
#include "pkitoolkit/src/x509/ca_list.h"
#include "pkitoolkit/src/x509/codes.h"
#include "platform/debug_output.h"
#include "platform/files.h"

using namespace pkitoolkit;
using QMPKI::PKIException;

namespace {

constinit const Logger kLog{"OCSP"};

// With its time, its line end and a NUL, a line has at most 1024 bytes.
constexpr size_t kLongestLogMessage = 1010;

template <class... Arguments>
void writeRequestMsgLog(const std::string& format, const Arguments&... arguments) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::string line =
        now.toString(u"[HH:mm:ss] ").toStdString() +
        platform::printfFormat(format, arguments...).substr(0, kLongestLogMessage);
    const std::string file = "log/RequestMsg" + now.toString(u"yyyyMMdd").toStdString() + ".log";
    platform::appendToLog(file, line + "\r\n");
    platform::writeDebugOutput(line);
}

template <class... Arguments>
void print(const std::string& format, const Arguments&... arguments) {
    std::fputs(platform::toUtf8(platform::printfFormat(format, arguments...)).c_str(), stdout);
}

void reportFailure(const char* function, const PKIException& failure, char* error, int size) {
    if (error != nullptr && size > 0) {
        std::snprintf(error, static_cast<size_t>(size), "%s 실패:%s\n"_ko.c_str(), function,
                      failure.what());
    }
}

ByteArray inputOf(const char* der, int length) {
    return der != nullptr && length > 0 ? ByteArray(der, static_cast<unsigned>(length))
                                        : ByteArray();
}

std::string hex(const ByteArray& bytes) {
    return platform::toHex(bytes, platform::LetterCase::Upper);
}

// What a getter writes into its last argument.
template <class Getter, class... Leading>
ByteArray outputOf(const OCSP& ocsp, Getter getter, Leading... leading) {
    ByteArray out;
    (ocsp.*getter)(leading..., &out);
    return out;
}

struct CertificateId {
    ByteArray hashOid;
    ByteArray issuerNameHash;
    ByteArray issuerKeyHash;
    ByteArray serial;

    template <class Write>
    void writeWith(Write write) const {
        write("hashalgorithm = %s\r\n", std::string(hashOid.text()));
        write("issuerName = %s\r\n", hex(issuerNameHash));
        write("issuerKey = %s\r\n", hex(issuerKeyHash));
        write("certSerial = %s\r\n", hex(serial));
    }
};

void logRequest(const OCSP& ocsp) {
    writeRequestMsgLog("request count = %d\r\n", ocsp.getRequestCount());
    if (ocsp.getRequestCount() > 0) {
        CertificateId id;
        ByteArray serialText;
        ocsp.getRequestFromList(0, &id.hashOid, &id.issuerNameHash, &id.issuerKeyHash, &serialText);
        id.serial.fromHexString(serialText.c_str());
        id.writeWith(writeRequestMsgLog<std::string>);
    }
    writeRequestMsgLog("nonce = %s\r\n", hex(outputOf(ocsp, &OCSP::getRequestNonce)));
    writeRequestMsgLog("requesterName = %s\r\n", outputOf(ocsp, &OCSP::getRequesterName).c_str());
    writeRequestMsgLog("signature = %s\r\n", hex(outputOf(ocsp, &OCSP::getRequestSignature)));
    ByteArray extension;
    ByteArray responseType;
    ocsp.getAcceptableResponse(&extension, &responseType);
    writeRequestMsgLog("id_pkix_ocsp_response = %s\r\n", extension.c_str());
    writeRequestMsgLog("id_pkix_ocsp_basic = %s\r\n", responseType.c_str());
}

void printFirstAnswer(const OCSP& ocsp) {
    print("thisUpdate = %s\r\n", outputOf(ocsp, &OCSP::getThisUpdateTimeVal, nullptr).c_str());
    print("nextUpdate = %s\r\n", outputOf(ocsp, &OCSP::getNextUpdateTimeVal, nullptr).c_str());
    print(ocsp.isStatusGoodFromSerialNum(nullptr) ? "인증서 상태 양호\r\n"_ko
                                                  : "인증서 상태 양호하지 않음\r\n"_ko);
    print("인증서 상태 %d\r\n"_ko, ocsp.getCertStatus(nullptr));
    if (ocsp.getCertStatus(nullptr) == kCertStatusRevoked) {
        // Not printed, but a malformed one fails the reading.
        ocsp.getArchiveCutoffValue(nullptr);
        print("revocationTime = %s\r\n", outputOf(ocsp, &OCSP::getRevocationTime, nullptr).c_str());
        print("revocationReason = %s\r\n",
              outputOf(ocsp, &OCSP::getRevocationReason, nullptr).c_str());
    }
}

void printResponse(const OCSP& ocsp) {
    print("response status = %d\r\n", ocsp.getResponseStatus());
    print("genTime = %s\r\n", ocsp.getGeneralizedTimeValue());
    printFirstAnswer(ocsp);

    ByteArray keyHash;
    ocsp.getResponderIDbyKey(&keyHash);
    print("responderIDbyName = %s\r\n", hex(outputOf(ocsp, &OCSP::getResponderIDbyName)));
    print("responderIDbyKey = %s\r\n", hex(keyHash));
    CertificateId id;
    ocsp.getResponseCertID(0, &id.hashOid, &id.issuerNameHash, &id.issuerKeyHash, &id.serial);
    id.writeWith(print<std::string>);
}

void loadCaList(const char* path) {
    writeRequestMsgLog("Before CAList::load in makeRequest");
    const ToolkitLock lock(kLog);
    CAList::load(path);
    writeRequestMsgLog("After CAList::load in makeRequest");
}

}  // namespace

int makeOCSPRequest(const char* caListPath, const char* certificatePath,
                    const char* signerCertificatePath, const char* signerKeyPath,
                    const char* password, const void*, const void*, char* error, int errorSize) {
    try {
        OCSP ocsp;
        loadCaList(caListPath);
        const ToolkitLock lock(kLog);
        ocsp.setRequestOcspVersion(0);
        ocsp.addCertificateFile(certificatePath);
        ocsp.addAcceptableResponse(nullptr);
        ocsp.setRequestNonce();
        ocsp.setRequestSignatureFile(signerCertificatePath, signerKeyPath, password);
        ocsp.encodeRequest(nullptr);
        return 0;
    } catch (const PKIException& failure) {
        reportFailure(__func__, failure, error, errorSize);
        return -failure.getErrorCode();
    }
}

int readOCSPRequest(const char* der, int length, char* error, int errorSize) {
    try {
        OCSP ocsp;
        ocsp.decodeRequest(inputOf(der, length));
        logRequest(ocsp);
        const bool verified = ocsp.verifyRequest();
        writeRequestMsgLog("signature verify %s\r\n", verified ? "success" : "fail");
        return verified ? 0 : -kCertificateSignatureInvalid;
    } catch (const PKIException& failure) {
        reportFailure(__func__, failure, error, errorSize);
        return -failure.getErrorCode();
    }
}

int readOCSPResponse(const char* der, int length, char* error, int errorSize) {
    try {
        OCSP ocsp;
        ocsp.decodeResponse(inputOf(der, length));
        if (!ocsp.verifyResponse()) {
            print("서명검증 = 실패\r\n"_ko);
            return kCertificateSignatureInvalid;
        }
        print("서명검증 = 성공\r\n"_ko);
        printResponse(ocsp);
        return kStatusResponsePrinted;
    } catch (const PKIException& failure) {
        reportFailure(__func__, failure, error, errorSize);
        return 0;
    }
}

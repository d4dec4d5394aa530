/*
 * Checks the signature over a token driver's files against two accepted root certificates.
 * VerifyTokenDriver() finds the root files on this PC, readRoots() picks the two by subject name,
 * and filesOf() names the files that the signature covers. One ToolkitContext serves all steps, so
 * that warn() can add its error text to the message. Each way out except a matching signature
 * returns false.
 */
#include "keystead/manager/presenters/driver_signature.h"

#include <optional>

#include "keystead/cltk/cert.h"
#include "keystead/cltk/media/media.h"
#include "keystead/cltk/pkcs11.h"
#include "keystead/cltk/result_codes.h"
#include "keystead/storage/root_cert_process.h"
#include "keystead/support/client_log.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace keystead {
namespace {

using Driver = CPKCS11DriverInfo;
using platform::equalsIgnoringCase;

constexpr int kDnBufferSize = 512;
constexpr const char* kRoot1 =
    "CN=KISA RootCA 1,OU=Korea Certification Authority Central,O=KISA,C=KR";
constexpr const char* kRoot4 =
    "CN=KISA RootCA 4,OU=Korea Certification Authority Central,O=KISA,C=KR";

struct NationalRoots {
    ByteString root1;
    ByteString root4;
};

void warn(const std::string& text, const ToolkitContext& context) {
    userInterface().warn("주의"_ko, text + '\n' + context.errorText());
}

// Builds the comma-separated list starting with the library, then the programs of each entry with
// that library name in any letter case. For "a.dll" with entries "A.DLL" (b.dll) and "a.dll"
// (c.dll) it gives "a.dll,b.dll,c.dll". The order follows `drivers`.
std::string filesOf(const Driver& chosen, const CPKCS11DriverList& drivers) {
    const std::string& library = chosen.GetValue(Driver::kName);
    std::string files = library;
    for (const Driver& driver : drivers) {
        if (equalsIgnoringCase(driver.GetValue(Driver::kName), library)) {
            files += ',' + driver.GetValue(Driver::kPrograms);
        }
    }
    return files;
}

void fetchRoots(int hashAlgorithm) {
    CRootCertProcess process;
    process.SetHashAlg(hashAlgorithm);
    // A failure without a text is passed over silently, as there would be nothing to show.
    if (std::string failure; process.GetRootCert(failure) != 0 && !failure.empty()) {
        userInterface().warn("주의"_ko, failure);
    }
}

// One file that cannot be read, loaded or named ends the whole search with nullopt, even if an
// accepted root was found before it.
std::optional<NationalRoots> readRoots(const ToolkitContext& context, const CStrArray& files) {
    NationalRoots roots;
    for (const std::string& file : files) {
        ByteString root;
        std::string subject;
        if (context.readCertificate(file, root) != cltk::kOk) {
            warn("저장매체에서 최상위기관 인증서를 읽는데 실패하였습니다."_ko, context);
            return std::nullopt;
        }
        if (context.loadCertificate(root.view()) != cltk::kOk) {
            warn("최상위기관 인증서를 정보를 읽는데 실패하였습니다."_ko, context);
            return std::nullopt;
        }
        // Takes the subject from the certificate loaded just above, so loading must come first for
        // each file.
        if (context.readText(cert_fields::kSubjectName, kDnBufferSize, subject) != cltk::kOk) {
            warn("최상위기관 인증서 DN을 가져오는데 실패하였습니다."_ko, context);
            return std::nullopt;
        }
        // Roots with another subject are skipped without a message. If two files carry the same
        // subject, the later one is kept.
        if (equalsIgnoringCase(subject, kRoot1)) {
            roots.root1 = root;
        } else if (equalsIgnoringCase(subject, kRoot4)) {
            roots.root4 = root;
        }
    }
    return roots;
}

}  // namespace

bool VerifyTokenDriver(const Driver& driver, const CPKCS11DriverList& drivers, int hashAlgorithm) {
    const ToolkitContext context(".");
    if (!context) {
        warn("구동프로그램 검증 초기화에 실패하였습니다."_ko, context);
        return false;
    }
    CStrArray rootFiles;
    if (CRootCertProcess::FindRootCertFiles(rootFiles) == 0) {
        // Even a successful download ends this call with false; the roots are looked for again
        // when the caller makes another attempt.
        fetchRoots(hashAlgorithm);
        return false;
    }
    WriteClientLog("=== GetRootCert Step2 ===");
    const auto roots = readRoots(context, rootFiles);
    if (!roots) {
        return false;
    }
    if (roots->root1.empty() && roots->root4.empty()) {
        userInterface().warn("주의"_ko,
                             "서명파일의 서명자 인증서가 존재하지 않습니다. \r\n\r\n"
                             "Root 인증서를 설치후 진행하여 주세요"_ko);
        return false;
    }

    const std::string files = filesOf(driver, drivers);
    ByteString signature;
    // Captures `signature` by reference while it is still empty, so it may be called only after
    // the file has been read. A root that was not found counts as no match without calling the
    // toolkit.
    const auto isSignedBy = [&](const ByteString& root) {
        return !root.empty() &&
               context.run(cltk::operation::kPkcs11VerifySignatureValue, [&](CLTK_API_CTX&) {
                   cltk::verifyDriverSignature(files.c_str(), root.view(), signature.view());
               }) == cltk::kOk;
    };
    const std::string& signatureFile = driver.GetValue(Driver::kSignatureToken);
    // The && keeps that order: the signature is read first, then root4 is tried, and root1 only if
    // root4 did not match.
    if (context.run(cltk::operation::kMediaDiskReadFile,
                    [&](CLTK_API_CTX&) {
                        signature = cltk::readDiskFile(signatureFile.c_str());
                    }) == cltk::kOk &&
        (isSignedBy(roots->root4) || isSignedBy(roots->root1))) {
        return true;
    }
    warn("보안토큰 구동프로그램 검증에 실패하였습니다."_ko, context);
    return false;
}

}  // namespace keystead

// Making rows, and reading the pair of a row. The media are listed in cert_list_loaders.cpp.
#include "keystead/storage/cert_list.h"

#include <chrono>

#include "keystead/cltk/key_steps.h"
#include "keystead/cltk/media/card.h"
#include "keystead/cltk/media/media.h"
#include "keystead/kit/text.h"
#include "keystead/storage/display_names.h"
#include "keystead/storage/pair_files.h"
#include "keystead/support/setup.h"
#include "keystead/support/text_helpers.h"
#include "keystead/support/user_interface.h"
#include "platform/clock.h"
#include "platform/code_page.h"

namespace keystead {

using namespace storage;

namespace {

// The size of the session's records.
constexpr int kRecordTextSize = 2048;

}  // namespace

// The first session stays for the life of the list, and later calls change nothing. The pointer
// must be set before a row is made or read from it.
void CCertList::SetToolkitSession(CToolkitSession* session) {
    if (!session_) {
        session_ = session;
    }
}

void CCertList::SetErrorInfo(int code, std::string_view text, int detail) {
    error_.setCode(code);
    error_.setDetail(detail);
    error_.message = text;
}

// Passes the session's result through and copies its error record on failure. Success leaves
// error_ alone, so a failure noted earlier can still stand there after later calls succeed; go by
// the returned code.
int CCertList::noted(int sessionResult) {
    if (sessionResult != kSuccess) {
        error_ = session_->GetErrorInfo();
    }
    return sessionResult;
}

// Compares texts, which works because the fixed-width form sorts like the time itself. Both bounds
// must therefore come in this form and in local time. The start is exclusive and the end
// inclusive: at the very second of notBefore the result is false.
bool CCertList::IsValidNow(std::string_view notBefore, std::string_view notAfter) {
    const std::string now = kit::localTimeText(
        std::chrono::system_clock::to_time_t(platform::clock().now()), "%Y-%m-%d %H:%M:%S");
    return now > notBefore && now <= notAfter;
}

std::optional<std::string> CCertList::GetPolicyIdentifier(std::string_view policyText) {
    constexpr std::string_view kKey = "PolicyIdentifier=";
    // The last identifier wins when the text names several. "PolicyIdentifier=1.2.3\r\n" gives
    // "1.2.3"; without a carriage return the value runs to the line feed, or to the end of the
    // text.
    const size_t start = policyText.rfind(kKey);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = policyText.substr(start + kKey.size());
    const size_t end = rest.find('\r');
    return std::string(rest.substr(0, end != std::string_view::npos ? end : rest.find('\n')));
}

// Needs a certificate loaded in the session. A field that cannot be read does not stop the others,
// so a row can come out with gaps and error_ then holds the last failure. The names are taken from
// the DNs, so each DN has to be read first.
void CCertList::readFields(CertListItem& row) {
    if (int version = 0; noted(session_->GetVersion(version)) == kSuccess) {
        row.version = platform::printfFormat("V%d", version);
    }
    if (std::string digits; noted(session_->GetSerialNum(digits)) == kSuccess) {
        row.serial =
            platform::printfFormat("%s (%s)", platform::toUpper(digits), decimalSerial(digits));
    }
    noted(session_->GetSignatureAlgorithm(row.signatureAlgorithm));
    noted(session_->GetPubKey(row.publicKeyAlgorithm, row.publicKey));
    StrToUpper(row.publicKey);
    noted(session_->GetCRLDP(row.crlDistributionPoints));
    noted(session_->GetKeyUsage(row.keyUsage));
    noted(session_->GetExtKeyUsage(row.extendedKeyUsage));
    noted(session_->GetSubjectName(row.subjectDn));
    GetCNFromDN(row.subjectDn, row.subjectCn);
    noted(session_->GetIssuerName(row.issuerDn));
    noted(session_->GetSubjectAltName(row.subjectAltName));
    GetCNFromDN(row.issuerDn, row.issuerCn);
    noted(session_->GetCertPolicy(row.certificatePolicy));
    noted(session_->GetPolicyID(row.policyIds));
    noted(session_->GetValidity(row.notBefore, row.notAfter));
}

// Builds the row aside and moves it out at the end, so the caller's row is unchanged on failure.
int CCertList::MakeListItem(ByteView certificate, CertListItem& row) {
    if (const int result = noted(session_->LoadCert(certificate))) {
        return result;
    }
    CertListItem made;
    readFields(made);
    // The fields are copied by now, and freeing here covers the refusal below as well as success.
    session_->FreeCert();

    std::string issuerO;
    GetOFromDN(made.issuerDn, issuerO);
    const DisplayNames names =
        GetCAPolicyName(issuerO, GetPolicyIdentifier(made.certificatePolicy).value_or(""));
    // A certificate whose issuer and policy have no display name gets no row. A missing identifier
    // is looked up as an empty text and can end here too.
    if (names.policy.empty()) {
        return kRowRefused;
    }
    made.caName = names.ca;
    made.policyName = names.policy;
    made.validNow = IsValidNow(made.notBefore, made.notAfter);
    // The certificate's bytes do not tell where it is stored, so the row starts with placeholders
    // for its place.
    made.medium = kRowWithoutMedium;
    made.location = "NULL";
    made.subjectFolder = "NULL";
    row = std::move(made);
    return kSuccess;
}

// Puts a refusal that the reader throws into the same form as one that it returns. A returned code
// passes unchanged. currentError takes no argument and so is called inside the handler, while the
// exception is still the current one.
template <class Read>
int CCertList::guarded(const CertListItem& row, int kind, Read&& read) {
    try {
        return read();
    } catch (const std::exception&) {
        return refusedKey(row, kind, cltk::currentError());
    }
}

// Sorts a thrown cause by medium. For a card, error_ carries kKeyNotRead even where the returned
// code is more precise, so callers that tell the cases apart need the returned code. For a disk
// the two agree.
int CCertList::refusedKey(const CertListItem& row, int kind, const cltk::ApiError& cause) {
    if (row.medium == kRowOnCard) {
        error_ = failureRecord(kKeyNotRead, textOf(kKeyNotRead), cause,
                               cltk::operation::kMediaCardReadPriKey, kRecordTextSize);
        // Empty content means a missing pair just for the key-management kind; for a signing pair
        // the same cause stays kKeyNotRead.
        if (cause.code() == cltk::kErrEmptyContent && kind == cltk::kKeyManagementPair) {
            return kNoSuchPair;
        }
        return cause.code() == cltk::kErrWrongKeyPassword ? kWrongPassword : kKeyNotRead;
    }
    return refusedDiskKey(cause);
}

int CCertList::refusedDiskKey(const cltk::ApiError& cause) {
    // Only a key file that the password does not open is a wrong password: one under a cipher that
    // is not offered, or that is damaged, cannot be read whatever the password.
    const int code = cause.code() == cltk::kErrWrongKeyPassword ? kWrongPassword : kKeyNotRead;
    error_ = failureRecord(code, textOf(code), cause, cltk::operation::kMediaDiskReadPriKey,
                           kRecordTextSize);
    return code;
}

// Reading the file and opening it can fail with different exception types. Both are caught here
// and brought to one ApiError form, so a wrong password gets the same code whichever way it is
// reported.
int CCertList::openDiskKey(const std::string& path, const ByteString& password, ByteString& key) {
    try {
        const platform::SecretBytes file = cltk::readDiskKeyFile(path);
        key =
            ByteString(kit::openKeyFile(file, platform::asBytes(password.c_str())).key.encoding());
        return kSuccess;
    } catch (const kit::Error& error) {
        return refusedDiskKey(cltk::keyRefusal(error));
    } catch (const cltk::ApiError& unread) {
        return refusedDiskKey(unread);
    }
}

int CCertList::ReadSignCertNKey(const CertListItem& row, bool usePassword, const ByteString& pin,
                                const ByteString& password, CertKeyData& data) {
    return guarded(row, cltk::kSigningPair,
                   [&] { return readSigningPair(row, usePassword, pin, password, data); });
}

// Unlike ReadSignCertNKey, this probes the disk: a missing file gives kNoSuchPair, so a caller can
// ask for a pair that may not exist.
int CCertList::ReadCertNKeyByKind(const CertListItem& row, bool usePassword, const ByteString& pin,
                                  const ByteString& password, int kind, CertKeyData& data) {
    return guarded(row, kind,
                   [&] { return readPairOfKind(row, usePassword, pin, password, kind, data); });
}

int CCertList::ReadLooseCertNKey(const CertListItem& row, bool usePassword,
                                 const ByteString& password, CertKeyData& data) {
    // Loose files exist on a disk alone. A card row succeeds with data untouched, so success does
    // not prove that something was read.
    if (row.medium == kRowOnCard) {
        return kSuccess;
    }
    const auto paths = pairWithName(row.subjectFolder, row.location);
    return guarded(row, cltk::kSigningPair, [&] {
        // An empty password tells readDiskPair to leave the key out, which is how usePassword
        // reaches it.
        return readDiskPair(row, paths.certificate, paths.key,
                            usePassword ? password : ByteString(), Reader::Strict, data);
    });
}

int CCertList::readSigningPair(const CertListItem& row, bool usePassword, const ByteString& pin,
                               const ByteString& password, CertKeyData& data) {
    if (row.medium == kRowOnCard) {
        return readCardPair(row, pin, password, cltk::kSigningPair, data);
    }
    const auto paths = pairWithPrefix(row.location, kSigningPrefix);
    return readDiskPair(row, paths.certificate, paths.key, usePassword ? password : ByteString(),
                        Reader::Strict, data);
}

int CCertList::readPairOfKind(const CertListItem& row, bool usePassword, const ByteString& pin,
                              const ByteString& password, int kind, CertKeyData& data) {
    if (row.medium == kRowOnCard) {
        return readCardPair(row, pin, password, kind, data);
    }
    // A kind other than kKeyManagementPair reads the signing files.
    const auto paths =
        pairWithPrefix(row.location, kind == cltk::kKeyManagementPair ? kKmPrefix : kSigningPrefix);
    return readDiskPair(row, paths.certificate, paths.key, usePassword ? password : ByteString(),
                        Reader::Probing, data);
}

int CCertList::readCardPair(const CertListItem& row, const ByteString& pin,
                            const ByteString& password, int kind, CertKeyData& data) {
    // Held in a variable so that the notice stays up until this function returns.
    const auto window = userInterface().showWait("저장토큰에서 인증서를 읽고 있습니다."_ko);
    const std::string library = inFolder(librarySetup().programFolder, cltk::kCardLibraryName);
    CertKeyData read;
    // The key comes before the certificate, so a wrong password ends the call early. Without a
    // password just the certificate is read.
    if (!password.empty()) {
        if (const int result =
                noted(session_->ReadCardPriKey(library, kind, pin, password, read.privateKey))) {
            return result;
        }
        // No random is read from a card, and this value marks that.
        read.random = kNoRandom;
    }
    if (const int result = noted(session_->ReadCardCert(library, kind, pin, read.certificate))) {
        return result;
    }
    read.subject = row.subjectDn;
    return complete(row, Reader::Strict, std::move(read), data);
}

int CCertList::readDiskPair(const CertListItem& row, const std::string& certificatePath,
                            const std::string& keyPath, const ByteString& password, Reader reader,
                            CertKeyData& data) {
    // A missing file is an expected answer for a probing reader. A strict one skips this check and
    // gets the failure of the read itself.
    const auto isAbsent = [&](const std::string& path) {
        return reader == Reader::Probing && !fileExists(path);
    };
    CertKeyData read;
    if (!password.empty()) {
        if (isAbsent(keyPath)) {
            return kNoSuchPair;
        }
        if (const int refused = openDiskKey(keyPath, password, read.privateKey)) {
            return refused;
        }
        // A key without a readable random is still usable, so the failure is replaced by kNoRandom
        // and reading goes on; its record stays in error_.
        if (noted(session_->GetVIDRandom(read.privateKey, read.random)) != kSuccess) {
            read.random = kNoRandom;
        }
    }
    if (isAbsent(certificatePath)) {
        return kNoSuchPair;
    }
    if (const int result = noted(session_->ReadDiskCert(certificatePath, read.certificate))) {
        return result;
    }
    // A disk pair is named by its folder, whereas readCardPair uses the subject DN.
    read.subject = row.subjectFolder;
    return complete(row, reader, std::move(read), data);
}

// Last step of both readers. Loading the certificate proves that it can be parsed. The caller's
// data is assigned at the very end, so a failure at any earlier step leaves it as it was.
int CCertList::complete(const CertListItem& row, Reader reader, CertKeyData read,
                        CertKeyData& data) {
    if (const int result = noted(session_->LoadCert(read.certificate))) {
        return result;
    }
    // The result is kept until the certificate is freed, so that an early return cannot leave it
    // loaded.
    const int policy = noted(session_->GetCertPolicy(read.certificatePolicy));
    session_->FreeCert();
    // A probing reader accepts a certificate without a readable policy, and a strict one returns
    // the failure.
    if (policy != kSuccess && reader == Reader::Strict) {
        return policy;
    }
    read.subjectCn = row.subjectCn;
    data = std::move(read);
    return kSuccess;
}

}  // namespace keystead

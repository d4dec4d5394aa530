/*
 * Sorts certificates into the stores, imports PFX files, and gives out issuers and private keys.
 * The writing side decodes its input, derives the store from the certificate's extensions and
 * turns file errors into system codes, so adding and deleting the same certificate reach the same
 * folder. An import stores each key with its certificate directly, while CA certificates pass
 * through `AddCert`, which compares versions. On the reading side a `CWinCert` carries the store
 * it came from, because its key is looked up there.
 */
#include "keystead/cltk/media/win_cert_store.h"

#include <openssl/x509v3.h>

#include <algorithm>
#include <array>

#include "keystead/kit/asn1.h"
#include "keystead/kit/error.h"
#include "keystead/kit/pkcs12.h"
#include "keystead/support/user_interface.h"
#include "platform/code_page.h"
#include "platform/format.h"

namespace keystead {
namespace {

using kit::Certificate;
using KeyAccess = StoreFolder::KeyAccess;
namespace der = kit::der;

constexpr kit::Oid kKeyUsageRestriction = "2.5.29.4";
constexpr kit::Oid kIndividualCodeSigning = "1.3.6.1.4.1.311.2.1.21";
constexpr kit::Oid kCommercialCodeSigning = "1.3.6.1.4.1.311.2.1.22";

// An extension that cannot be decoded counts as absent.
template <class Read>
auto orAbsent(Read read) {
    // Starts as the empty value of the result type, an empty `optional` or `false`, and keeps it
    // when `read` throws before the assignment.
    decltype(read()) value{};
    kit::succeeds([&] { value = read(); });
    return value;
}

std::optional<ByteString> authorityKeyId(const Certificate& certificate) {
    const auto extension = certificate.extension(kit::oids::kAuthorityKeyId);
    if (!extension) {
        return std::nullopt;
    }
    const auto id = kit::asn1::decode<AUTHORITY_KEYID>(ASN1_ITEM_rptr(AUTHORITY_KEYID), *extension);
    // The extension may name the issuer by name and serial number alone; `keyid` is null then.
    return id->keyid ? std::optional(ByteString(kit::asn1::view(id->keyid))) : std::nullopt;
}

bool isSelfSigned(const Certificate& certificate) {
    const auto own = orAbsent([&] { return certificate.subjectKeyId(); });
    const auto issuers = orAbsent([&] { return authorityKeyId(certificate); });
    // Key identifiers decide when both are there, since a CA that changes its key may issue a
    // certificate to itself under the same name, which names alone would call self-signed. The
    // signature is not checked.
    return own && issuers ? *own == *issuers
                          : certificate.issuerName() == certificate.subjectName();
}

// SEQUENCE { certPolicySet SEQUENCE OF SEQUENCE OF OBJECT IDENTIFIER OPTIONAL, BIT STRING OPTIONAL
// }
bool isRestrictedToCodeSigning(const Certificate& certificate) {
    const auto extension = certificate.extension(kKeyUsageRestriction);
    if (!extension) {
        return false;
    }
    // Only the first field is looked at. An encoding that does not fit throws, which
    // `GetStoreKind` turns into "not restricted".
    const auto fields = der::readFields(*extension, 1, 2);
    for (const ByteString& policy : der::readSequence(fields[0])) {
        for (const ByteString& element : der::readSequence(policy)) {
            const std::string oid = der::readOid(element);
            // One match in any policy is enough, whatever else is listed.
            if (oid == kIndividualCodeSigning || oid == kCommercialCodeSigning) {
                return true;
            }
        }
    }
    return false;
}

StoreFolder storeFor(const Certificate& certificate) {
    return StoreFolder(CWinCertStore::GetStoreName(CWinCertStore::GetStoreKind(certificate)));
}

// Errors without a code of their own become a write fault: `EACCES` gives 5 and `ENOSPC` gives
// 112, but `EIO` gives 29.
int systemCode(std::error_code error) {
    if (!error) {
        return 0;
    }
    if (error == std::errc::no_such_file_or_directory) {
        return CWinCertStore::kNotFound;
    }
    if (error == std::errc::no_space_on_device) {
        return CWinCertStore::kDiskFull;
    }
    return error == std::errc::permission_denied ? CWinCertStore::kAccessDenied
                                                 : CWinCertStore::kWriteFault;
}

template <class Step>
int withDecoded(ByteView encoding, Step step) {
    try {
        // `step` runs inside the `try` as well, so a `kit::Error` that it throws also ends as
        // `kInvalidData`.
        return step(Certificate(encoding));
    } catch (const kit::Error&) {
        return CWinCertStore::kInvalidData;
    }
}

KeyAccess accessOf(uint8_t options) {
    // Bit 1 counts only together with bit 0: 0x01 is exportable, 0x03 exportable on consent, and
    // both 0x00 and 0x02 are sealed.
    if ((options & CWinCertStore::kExportable) == 0) {
        return KeyAccess::Sealed;
    }
    return (options & CWinCertStore::kUserProtected) != 0 ? KeyAccess::ExportableOnConsent
                                                          : KeyAccess::Exportable;
}

// Also where the store has the certificate already: an import that succeeds has stored the key.
int addPair(const kit::PfxPair& pair, KeyAccess access, std::string_view password) {
    const StoreFolder store = storeFor(pair.certificate);
    // A key that is already there keeps its file, its access and its password; the new options do
    // not reach it. `AddCert` is not used, since its `kExists` would end the import of a
    // certificate stored without its key before the key was written.
    return systemCode(store.keyAccess(pair.certificate)
                          ? store.add(pair.certificate)
                          : store.add(pair.certificate, pair.key, access, password));
}

int addContents(const kit::PfxContents& contents, KeyAccess access, std::string_view password) {
    for (const kit::PfxPair& pair : contents.pairs) {
        if (const int result = addPair(pair, access, password)) {
            return result;
        }
    }
    for (const Certificate& certificate : contents.caCertificates) {
        const int result = CWinCertStore::AddCert(certificate);
        // A CA certificate that is already stored must not fail the import, as PFX files often
        // repeat the same chain.
        if (result != 0 && result != CWinCertStore::kExists) {
            return result;
        }
    }
    return 0;
}

// Of several with the issuer's name, the one whose key made the signature.
std::optional<Certificate> findIssuer(const StoreFolder& store, const Certificate& certificate) {
    auto candidates = store.certificates();
    std::erase_if(candidates, [&](const Certificate& candidate) {
        return candidate.subjectName() != certificate.issuerName();
    });
    if (candidates.empty()) {
        return std::nullopt;
    }
    const auto signer = std::ranges::find_if(candidates, [&](const Certificate& candidate) {
        return kit::succeeds([&] { certificate.verifySignature(candidate.publicKey()); });
    });
    // When no candidate's key verifies the signature, the first one by name is returned, so a
    // result promises a matching name and no more.
    return signer != candidates.end() ? *signer : candidates.front();
}

CWinCert::UniqueId uniqueIdOf(const ASN1_BIT_STRING* bits) {
    constexpr long kUnusedBitsMask = 0x07;
    if (!bits) {
        return {};
    }
    // OpenSSL keeps the number of unused bits in the low three bits of `flags`. A string of 12
    // bits takes 2 bytes and leaves 4 unused.
    return {ByteString(kit::asn1::view(bits)), static_cast<int>(bits->flags & kUnusedBitsMask)};
}

// Asks anew at each call and remembers no answer. A subject that cannot be decoded is shown as
// empty text instead of stopping the question.
bool userAllowsExport(const Certificate& certificate) {
    return userInterface().showMessage(
        {"확인"_ko,
         platform::printfFormat("다음 인증서의 개인키를 내보내시겠습니까?\n\n%s"_ko,
                                orAbsent([&] { return certificate.subjectText(); })),
         MessageIcon::Question, MessageButtons::YesNoDefaultNo});
}

}  // namespace

CWinCertStore::Kind CWinCertStore::GetStoreKind(const Certificate& certificate) {
    const auto constraints = orAbsent([&] { return certificate.basicConstraints(); });
    // Only a CA certificate can go to ROOT or CA. A self-signed one without the CA flag is sorted
    // like any end-user certificate, to SPC if restricted to code signing and otherwise to MY.
    if (constraints && constraints->ca) {
        return isSelfSigned(certificate) ? kRoot : kCa;
    }
    return orAbsent([&] { return isRestrictedToCodeSigning(certificate); }) ? kPublisher
                                                                            : kPersonal;
}

std::string_view CWinCertStore::GetStoreName(int kind) {
    // The order must follow the values of `Kind`, which serve as indexes; the range check keeps
    // other numbers out of the array.
    constexpr std::array<std::string_view, 4> kNames = {"ROOT", "CA", "MY", "SPC"};
    return kind >= kRoot && kind <= kPublisher ? kNames[static_cast<size_t>(kind)] : "";
}

int CWinCertStore::AddEncodedCert(ByteView encoding) {
    return withDecoded(encoding, AddCert);
}

int CWinCertStore::AddCert(const Certificate& certificate) {
    const StoreFolder store = storeFor(certificate);
    auto versions = store.certificates();
    // What remains are the stored versions with the same issuer and serial number.
    std::erase_if(versions, [&](const Certificate& other) {
        return other.issuerAndSerialNumber() != certificate.issuerAndSerialNumber();
    });
    if (std::ranges::any_of(versions, [&](const Certificate& other) {
            // Equal dates count as existing, so adding the very same certificate again ends here.
            // A stored version valid from day 10 bars new ones from day 9 or 10, but not from day
            // 11.
            return other.notBefore() >= certificate.notBefore();
        })) {
        return kExists;
    }
    // The new version is written before older ones go, so a failed write loses nothing.
    std::error_code error = store.add(certificate);
    for (const Certificate& older : versions) {
        // An older version with a key stays, because its key is found only through that
        // certificate's thumbprint. After the first error nothing more is removed.
        if (!error && !store.keyAccess(older)) {
            error = store.remove(older);
        }
    }
    return systemCode(error);
}

int CWinCertStore::DeleteEncodedCert(ByteView encoding) {
    return withDecoded(encoding, DeleteCert);
}

int CWinCertStore::DeleteCert(const Certificate& certificate) {
    // Deletes exactly this encoding; other versions with the same serial number stay.
    return systemCode(storeFor(certificate).remove(certificate));
}

int CWinCertStore::ImportPFX(ByteView file, uint8_t options, std::string_view password) {
    try {
        // The password has two uses: it opens the file, and it then protects the keys that are
        // stored sealed.
        return addContents(kit::readPfx(file, password), accessOf(options), password);
    } catch (const kit::Error& error) {
        return error.reason() == kit::Reason::WrongPfxPassword ? kInvalidPassword : kInvalidData;
    }
}

CWinCert::UniqueId CWinCert::GetIssuerUniqueId() const {
    const ASN1_BIT_STRING* bits = nullptr;
    // The pointer belongs to the certificate and must not be freed. It stays null when there is no
    // such field, which `uniqueIdOf` turns into empty bytes.
    X509_get0_uids(certificate_.native(), &bits, nullptr);
    return uniqueIdOf(bits);
}

CWinCert::UniqueId CWinCert::GetSubjectUniqueId() const {
    const ASN1_BIT_STRING* bits = nullptr;
    X509_get0_uids(certificate_.native(), nullptr, &bits);
    return uniqueIdOf(bits);
}

std::optional<CWinCert> CWinCert::GetIssuerCert() const {
    if (isSelfSigned(certificate_)) {
        return std::nullopt;
    }
    for (const auto kind : {CWinCertStore::kRoot, CWinCertStore::kCa}) {
        const StoreFolder store(CWinCertStore::GetStoreName(kind));
        if (const auto issuer = findIssuer(store, certificate_)) {
            // The result carries the store where it was found, so calling this again on it climbs
            // to the next issuer.
            return CWinCert(store, *issuer);
        }
    }
    return std::nullopt;
}

int CWinCert::ExportPrivateKey(ByteString& key) {
    const auto access = store_.keyAccess(certificate_);
    if (!access) {
        return fail(kNoKey, "The certificate does not have the specified property.");
    }
    // A sealed key is refused without a question; the user is asked only for a key that needs
    // consent, and before it is decrypted. A refusal gives the same code as a sealed key.
    if (access == KeyAccess::Sealed ||
        (access == KeyAccess::ExportableOnConsent && !userAllowsExport(certificate_))) {
        return fail(kKeyNotExportable, "Can't export privateKey");
    }
    const auto stored = store_.readKey(certificate_);
    if (!stored) {
        return fail(kKeyNotAcquired, "Can't Get User Sign Key");
    }
    // Assigned only on success, so `key` is unchanged after an error.
    key = stored->withAttributes({}).encoding();
    return 0;
}

// The text is not cleared by a later success, so it has a meaning only after a nonzero result.
int CWinCert::fail(int code, const char* text) {
    errorText_ = text;
    return code;
}

}  // namespace keystead

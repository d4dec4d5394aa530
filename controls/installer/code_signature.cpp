/*
 * Decides whether a PE image carries an Authenticode signature that matches its bytes and whose
 * signer chains to the given roots. checkImage() finds the certificate table, builds a
 * CCodeSignVerifier, which checks the signature over the signed content, compares the digest in
 * that content with one computed from the file, and last checks the signer's certificates. The
 * first failed step throws a CodeSignResult, which verifyImage() catches and returns.
 */
#include "controls/installer/code_signature.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>

#include "common/openssl.h"
#include "controls/installer/pe_image.h"
#include "platform/c_handle.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace controls {
namespace {

using platform::Bytes;
using platform::ByteView;
using platform::CHandle;

constexpr const char* kIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
constexpr const char* kSystemRoots = "/etc/ssl/certs/ca-certificates.crt";

void freeSequence(ASN1_SEQUENCE_ANY* sequence) {
    sk_ASN1_TYPE_pop_free(sequence, ASN1_TYPE_free);
}

// PKCS7_get0_signers() returns a new stack of certificates that the message still owns, so only
// the stack is freed.
void freeBorrowedCertificates(STACK_OF(X509) * certificates) {
    sk_X509_free(certificates);
}

const std::string& labelOf(CodeSignCode code) {
    // Relies on the order of CodeSignCode: every code declared before BadSignedData gets the label
    // for a failed separation of the signature data.
    if (code < CodeSignCode::BadSignedData) {
        return "[Codesign 서명 데이터 분리 실패]\n"_ko;
    }
    if (code == CodeSignCode::CannotDigest || code == CodeSignCode::ImageChanged) {
        return "[Codesign 원본 데이터 검증 실패]\n"_ko;
    }
    return "[Codesign 서명 데이터 검증 실패]\n"_ko;
}

CodeSignResult failure(CodeSignCode code, const std::string& message) {
    return {code, labelOf(code) + message};
}

void require(bool condition, CodeSignCode code, const std::string& message = {}) {
    if (!condition) {
        throw failure(code, message);
    }
}

void requireOfSignedData(bool condition, const char* message) {
    require(condition, CodeSignCode::BadSignedData, message);
}

ByteView bytesOf(const ASN1_STRING* string) {
    return {ASN1_STRING_get0_data(string), static_cast<size_t>(ASN1_STRING_length(string))};
}

bool hasOid(const ASN1_OBJECT* object, std::string_view dotted) {
    std::array<char, 64> text{};
    // The 1 asks for dotted numbers instead of a name. A longer identifier is cut to fit the array
    // and can't equal the short expected one.
    OBJ_obj2txt(text.data(), text.size(), object, 1);
    return text.data() == dotted;
}

/// Authenticode digests the signed content without its tag and length.
ByteView withoutHeader(ByteView der) {
    const uint8_t* content = der.data();
    long size = 0;
    int tag = 0;
    int tagClass = 0;
    const int form =
        ASN1_get_object(&content, &size, &tag, &tagClass, static_cast<long>(der.size()));
    // Equality refuses more than primitive values: a parse error sets the 0x80 bit, and an
    // indefinite length sets the lowest one. For the bytes 30 03 02 01 05 the result is the last
    // three.
    requireOfSignedData(form == V_ASN1_CONSTRUCTED, "The signed content is not DER.");
    return {content, static_cast<size_t>(size)};
}

/// The bytes, behind a filter. PKCS7_verify() copies what a memory BIO holds into one of its own,
/// which it loses when it cannot set up the digest; through a filter it reads the bytes in place.
CHandle<BIO, BIO_free_all> readerOf(ByteView bytes) {
    CHandle<BIO, BIO_free_all> filter(BIO_new(BIO_f_null()));
    CHandle<BIO, BIO_free_all> memory(
        BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!filter || !memory) {
        return nullptr;
    }
    // The filter now owns the memory BIO, and freeing it frees both. The bytes are not copied and
    // must outlive the reader.
    BIO_push(filter.get(), memory.release());
    return filter;
}

/// A signature's SignedData. It exists only when every signer's signature is right; each failure
/// throws a CodeSignResult.
class CCodeSignVerifier {
public:
    explicit CCodeSignVerifier(ByteView signature)
        // Padding may follow the signature in its table entry: endsWithPadding() judges it.
        : message_(crypto::fromDer<PKCS7_free>(d2i_PKCS7, signature, crypto::Tail::Allowed)) {
        requireOfSignedData(message_ && PKCS7_type_is_signed(message_) && message_->d.sign,
                            "The signature is no signedData.");
        requireOfSignedData(ASN1_INTEGER_get(message_->d.sign->version) == 1,
                            "Only v1 signedData is supported.");
        // As Authenticode has it; PKCS7_verify() would not free the digests after the first.
        requireOfSignedData(sk_X509_ALGOR_num(message_->d.sign->md_algs) == 1,
                            "The signature must name one digest algorithm.");
        // Null when a signer's certificate is not in the message; sk_X509_num() then gives -1, so
        // the check below covers it.
        signers_.reset(PKCS7_get0_signers(message_.get(), nullptr, 0));
        requireOfSignedData(sk_X509_num(signers_.get()) > 0,
                            "Can't verify signature. Because there is not signer certificate.");

        const ByteView signedBytes = withoutHeader(indirectData());
        const auto content = readerOf(signedBytes);
        // The content is passed explicitly because the digest leaves out its header.
        // PKCS7_NOVERIFY skips only the certificate chain, which requireTrustedSigner() checks
        // later.
        requireOfSignedData(content && PKCS7_verify(message_.get(), nullptr, nullptr, content.get(),
                                                    nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) == 1,
                            "The signature does not verify.");
    }

    Bytes recordedDigest() const {
        const auto fields = crypto::fromDer<freeSequence>(d2i_ASN1_SEQUENCE_ANY, indirectData(),
                                                          crypto::Tail::Allowed);
        // Item 0 describes the kind of data; item 1 is the DigestInfo, which has the same shape as
        // X509_SIG. A failed parse or a missing item gives null here and is refused below.
        const ASN1_TYPE* second = sk_ASN1_TYPE_value(fields.get(), 1);
        const auto digestInfo =
            second && second->type == V_ASN1_SEQUENCE
                ? crypto::fromDer<X509_SIG_free>(d2i_X509_SIG, bytesOf(second->value.sequence),
                                                 crypto::Tail::Allowed)
                : nullptr;
        requireOfSignedData(digestInfo != nullptr, "The signed content holds no digest.");
        const ASN1_OCTET_STRING* digest = nullptr;
        X509_SIG_get0(digestInfo.get(), nullptr, &digest);
        // Copied, since the digest belongs to digestInfo and dies with it.
        return platform::toBytes(bytesOf(digest));
    }

    void requireTrustedSigner(const platform::Path& trustedRoots) const {
        X509* signer = sk_X509_value(signers_.get(), 0);
        const CHandle<X509_STORE, X509_STORE_free> roots(X509_STORE_new());
        const CHandle<X509_STORE_CTX, X509_STORE_CTX_free> path(X509_STORE_CTX_new());
        // The message's own certificates only help to build the path, which must end at a root
        // from trustedRoots. No other time is set, so validity is judged by the current clock and
        // an expired certificate fails.
        require(
            roots && path && X509_STORE_load_file(roots.get(), trustedRoots.c_str()) == 1 &&
                X509_STORE_CTX_init(path.get(), roots.get(), signer, message_->d.sign->cert) == 1 &&
                X509_verify_cert(path.get()) == 1,
            CodeSignCode::UntrustedSigner, "No trusted root vouches for the signer.");

        // Without the extension a certificate allows every use.
        bool maySignCode = (X509_get_key_usage(signer) & KU_DIGITAL_SIGNATURE) != 0;
        // The chain exists only after X509_verify_cert(). Each certificate in it, the root
        // included, must allow code signing, so one issuer limited to server authentication is
        // enough to fail.
        const auto* chain = X509_STORE_CTX_get0_chain(path.get());
        for (int i = 0; i < sk_X509_num(chain); ++i) {
            maySignCode &=
                (X509_get_extended_key_usage(sk_X509_value(chain, i)) & XKU_CODE_SIGN) != 0;
        }
        require(maySignCode, CodeSignCode::UntrustedSigner, "The signer may not sign code.");
    }

private:
    ByteView indirectData() const {
        const PKCS7* content = message_->d.sign->contents;
        // The type is tested first because d is a union, and other is the member in use only for
        // types that have no member of their own.
        requireOfSignedData(hasOid(content->type, kIndirectDataOid) && content->d.other &&
                                content->d.other->type == V_ASN1_SEQUENCE,
                            "The signed content does not describe a program.");
        // An ASN1_TYPE keeps a sequence as its whole encoding, tag and length included. So the
        // signature check needs withoutHeader(), while recordedDigest() can parse the bytes as
        // they stand.
        return bytesOf(content->d.other->value.sequence);
    }

    // Declared before signers_, so it is destroyed after the stack that points into it.
    CHandle<PKCS7, PKCS7_free> message_;
    CHandle<STACK_OF(X509), freeBorrowedCertificates> signers_;
};

// Hashes the ranges in the given order as one stream, as if they were joined.
Bytes sha1Of(std::span<const ByteView> ranges) {
    const CHandle<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    const auto add = [&](ByteView range) {
        return EVP_DigestUpdate(context.get(), range.data(), range.size()) == 1;
    };
    Bytes digest(SHA_DIGEST_LENGTH);
    require(context && EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) == 1 &&
                std::ranges::all_of(ranges, add) &&
                EVP_DigestFinal_ex(context.get(), digest.data(), nullptr) == 1,
            CodeSignCode::CannotDigest, "SHA-1 is not available.");
    return digest;
}

/// Whether nothing but zeros follows the signature in its table entry. No digest covers those
/// bytes, and a program that reads its own file would take them for its own.
bool endsWithPadding(ByteView signature) {
    ByteView rest;
    const auto message =
        crypto::fromDer<PKCS7_free>(d2i_PKCS7, signature, crypto::Tail::Allowed, &rest);
    return message && std::ranges::all_of(rest, [](uint8_t byte) { return byte == 0; });
}

void checkImage(ByteView file, const platform::Path& trustedRoots) {
    const auto image = CPEImageReader::open(file);
    require(image.has_value(), CodeSignCode::NotAnImage, "코드사인된 파일이 유효하지 않습니다."_ko);
    const auto table = image->certificateTable();
    require(table.has_value(), CodeSignCode::NotSigned,
            "코드사인 서명값을 찾을 수 없습니다. 코드사인된 모듈인지 확인하십시오."_ko);

    const CCodeSignVerifier signature(image->signature(*table));
    // No signature covers what follows the table.
    const bool endsWithTable = size_t{table->offset} + table->size == file.size();
    // All four conditions share one code. With the table at 4096 and 1024 bytes long, only a file
    // of 5120 bytes meets the third; a single byte appended gives ImageChanged.
    require(signature.recordedDigest() == sha1Of(image->signedRanges(*table)) && image->isPe32() &&
                endsWithTable && endsWithPadding(image->signature(*table)),
            CodeSignCode::ImageChanged);
    signature.requireTrustedSigner(trustedRoots);
}

}  // namespace

// A result that no failure has replaced means success. Exceptions of other types pass through to
// the caller.
CodeSignResult verifyImage(ByteView image, const platform::Path& trustedRoots) {
    CodeSignResult result;
    try {
        checkImage(image, trustedRoots);
    } catch (const CodeSignResult& failed) {
        result = failed;
    }
    // OpenSSL keeps errors in a queue per thread; what is left there could be taken for the
    // failure of a later, unrelated call.
    ERR_clear_error();
    return result;
}

CodeSignResult VerifyCodeSign(const platform::Path& file) {
    // Read once, so every check sees the same bytes.
    const auto image = platform::readFile(file);
    if (!image || image->empty()) {
        return failure(CodeSignCode::CannotOpen, "코드사인 모듈을 OPEN 할 수 없습니다."_ko);
    }
    return verifyImage(*image,
                       platform::Settings::forUser().path("Installer", "TrustedRoots",
                                                          platform::machinePath(kSystemRoots)));
}

}  // namespace controls

// The national root authority signs, for each token driver, a list of its files and their digests:
//
//   SEQUENCE { toBeSigned SEQUENCE OF SEQUENCE { driverName PrintableString,
//                                                hashID AlgorithmIdentifier,
//                                                hashValue OCTET STRING },
//              signatureAlgorithm AlgorithmIdentifier,
//              signerAndSerialNumber IssuerAndSerialNumber,
//              signature OCTET STRING }

#include <algorithm>
#include <sstream>

#include "keystead/cltk/api_call.h"
#include "keystead/cltk/library_loader.h"
#include "keystead/cltk/pkcs11/operations.h"
#include "keystead/kit/names.h"
#include "platform/files.h"

namespace keystead::cltk::pkcs11 {
namespace {

namespace der = kit::der;

// One signed entry. The flag starts false and is set only by verifyFile, so at the end it tells
// which listed files nobody named.
struct ListedFile {
    std::string name;
    std::string digestOid;
    ByteString digest;
    bool verified = false;
};

// Ties the list to the given certificate by issuer text and serial number. The serial is compared
// as the INTEGER's content octets, without tag and length. This proves nothing about the
// signature, which readSignedList verifies separately.
void checkSigner(ByteView issuerAndSerialNumber, const kit::Certificate& signer) {
    const auto fields = der::readFields(issuerAndSerialNumber, 2, 2);
    kit::require(kit::dnText(fields[0]) == signer.issuerText() &&
                     der::hasTag(fields[1], der::kInteger) &&
                     std::ranges::equal(der::contents(fields[1]), signer.serialNumber()),
                 "signed by another certificate");
}

ListedFile readListedFile(ByteView encoding) {
    const auto fields = der::readFields(encoding, 3, 3);
    kit::require(der::hasTag(fields[0], der::kPrintableString), "cannot read the driver name");
    return {std::string(platform::asText(der::contents(fields[0]))),
            der::readAlgorithm(fields[1]).oid, der::readOctetString(fields[2])};
}

// The signature is verified over the encoded toBeSigned field as it arrived. Entries are parsed
// only after that, so no name or digest is used before the signature has been accepted.
std::vector<ListedFile> readSignedList(ByteView encoding, const kit::Certificate& signer) {
    const auto fields = der::readFields(encoding, 4, 4);
    checkSigner(fields[2], signer);
    signer.publicKey().verify(der::readAlgorithm(fields[1]).oid, fields[0],
                              der::readOctetString(fields[3]));
    std::vector<ListedFile> files;
    for (const ByteString& entry : der::readSequence(fields[0])) {
        files.push_back(readListedFile(entry));
    }
    return files;
}

void verifyFile(const std::string& path, std::vector<ListedFile>& files) {
    // Entries hold bare file names, so the directory is cut off at the last slash or backslash.
    // For "/usr/lib/libtoken.so" the last slash is at 8 and the name starts at 9. Without a
    // separator, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    // The match is exact, including case, and takes the first entry of that name.
    const auto listed = std::ranges::find(files, name, &ListedFile::name);
    if (listed == files.end()) {
        throw ApiError::filled(kErrDriverNotListed, name);
    }
    const auto content = platform::readFile(libraryFile(path));
    if (!content) {
        throw ApiError::filled(kErrFileRead, path);
    }
    // The entry chooses its own digest algorithm, and that choice is covered by the signature.
    const ByteString digest = kitStep(kErrDigestFailed, [&] {
        return kit::digest(kit::digestByOid(listed->digestOid), *content);
    });
    if (digest != listed->digest) {
        throw ApiError::filled(kErrDriverIntegrity, name);
    }
    listed->verified = true;
}

}  // namespace

// A null path string becomes an empty one, which the overload below rejects as a bad argument.
void verifyDriverFiles(const char* paths, const CLTK_BINSTR* signerCertificate,
                       const CLTK_BINSTR* signedList) {
    verifyDriverFiles(std::string_view(paths ? paths : ""), viewOf(signerCertificate),
                      viewOf(signedList));
}

void verifyDriverFiles(std::string_view paths, ByteView signerCertificate, ByteView signedList) {
    if (paths.empty()) {
        throw ApiError(kErrBadArgument, "Input module path (pszLibPaths).");
    }
    const auto signer =
        requireInput(Input(signerCertificate), "Input signer certificate (pSignerCert).");
    const auto list = requireInput(Input(signedList), "Input signature token (pSignatureToken).");
    // Parsing the certificate, matching the signer, verifying the signature and reading the
    // entries all happen in this one step, under one error code.
    auto files = kitStep(kErrBadDriverVerificationData,
                         [&] { return readSignedList(list, kit::Certificate(signer)); });
    std::istringstream elements{std::string(paths)};
    // Paths are split at commas and not trimmed, so a space after a comma becomes part of the
    // path. "a.so,b.so" gives two checks.
    for (std::string path; std::getline(elements, path, ',');) {
        verifyFile(path, files);
    }
    // The paths must cover the whole list: with three entries and two paths, this fails even
    // though both files matched.
    ensure(std::ranges::all_of(files, &ListedFile::verified), kErrDriverPathsIncomplete);
}

}  // namespace keystead::cltk::pkcs11

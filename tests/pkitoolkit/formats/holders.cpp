/*
 * Runs the openssl command in the current directory to make an authority, certificates signed by
 * it and an empty revocation list, and returns their bytes. Each certificate and key starts as PEM
 * files, which are then converted to DER and to an encrypted key file. The files stay behind for
 * later commands to name, and the authority is reused for as long as ca.pem exists.
 */
#include "tests/pkitoolkit/formats/holders.h"

#include <stdexcept>

#include "platform/format.h"

namespace test {
namespace {

Holder holderFromFiles(const std::string& name) {
    const std::string convert = "pkcs8 -topk8 -outform DER -in " + name + ".key ";
    openssl("x509 -outform DER -in " + name + ".pem -out " + name + ".der");
    openssl(convert + "-v2 seed -v2prf hmacWithSHA1 -passout pass:" + kKeyPassword + " -out " +
            name + ".p8");
    // The plain key is taken from the command's output and gets no file of its own.
    return {fileArray(name + ".der"), ByteArray(openssl(convert + "-nocrypt")),
            fileArray(name + ".p8")};
}

// The key is left unencrypted by -nodes, so later commands read it without a password.
void certify(const std::string& name, const std::string& options) {
    openssl(platform::printfFormat(
        "req -x509 -nodes -newkey rsa:1024 -subj /C=KR/O=Test/CN=%s -keyout %s.key -out %s.pem %s",
        name, name, name, options));
}

void requireAuthority() {
    if (!std::filesystem::exists("ca.pem")) {
        certify("ca",
                "-set_serial 0x1A -addext basicConstraints=critical,CA:TRUE "
                "-addext subjectKeyIdentifier=C0FFEE "
                "-addext keyUsage=digitalSignature,keyCertSign,cRLSign");
    }
}

}  // namespace

Holder authority() {
    requireAuthority();
    return holderFromFiles("ca");
}

Holder makeHolder(const std::string& name, const std::string& extension,
                  const std::string& options) {
    requireAuthority();
    certify(name, "-CA ca.pem -CAkey ca.key -addext basicConstraints=CA:FALSE -addext " +
                      extension + " " + options);
    return holderFromFiles(name);
}

ByteArray makeCrl() {
    requireAuthority();
    // The index must exist for openssl ca to run; without entries, the list revokes nothing.
    writeFile("index", std::string_view());
    writeFile("ca.cnf", "[ca]\ndefault_ca=own\n[own]\ndatabase=index\ndefault_md=sha256\n");
    openssl("ca -config ca.cnf -gencrl -crldays 1 -cert ca.pem -keyfile ca.key -out crl.pem");
    return ByteArray(openssl("crl -in crl.pem -outform DER"));
}

ByteArray withChanged(const ByteArray& bytes, const ByteArray& part) {
    const size_t start = bytes.text().find(part.text());
    if (start == std::string_view::npos) {
        throw std::logic_error("the bytes do not hold the part");
    }
    ByteArray changed = bytes;
    // In "alice" the last byte 0x65 becomes 0x64, which gives "alicd" at the same length.
    changed.data()[start + part.size() - 1] ^= 1;
    return changed;
}

ByteArray element(uint8_t identifier, const ByteArray& contents) {
    const size_t size = contents.size();
    // Under identifier 0x30, 5 bytes get the header 30 05 and 300 bytes get 30 82 01 2c. Three
    // length bytes reach 0xFFFFFF.
    const auto header = size < 0x80 ? "%02x%02x" : size <= 0xFFFF ? "%02x82%04x" : "%02x83%06x";
    return hexArray(platform::printfFormat(header, identifier, contents.length())) + contents;
}

}  // namespace test

/*
 * Supplies bytes to the decoder from memory or from a file, and refuses to encode into a file.
 */
#include "pkitoolkit/src/asn1/runtime/encoded.h"

#include "pkitoolkit/src/asn1/runtime/codec.h"
#include "pkitoolkit/src/asn1/runtime/reader.h"
#include "platform/files.h"
#include "platform/paths.h"

void EncodedBuffer::set_buffer(size_t length, const void* bytes) {
    borrowed_ = {static_cast<const uint8_t*>(bytes), length};
    // bytes() prefers owned_, so an earlier encoding left here would hide the new borrowed bytes.
    owned_ = platform::SecretBytes();
}

size_t EncodedBuffer::get_data_size() const {
    return asn1::sizeOfFirstElement(bytes());
}

platform::ByteView EncodedFile::read() {
    auto contents = platform::readSecretFile(platform::nativePath(path_));
    if (!contents) {
        throw asn1::Failure{asn1::kFileUnusable, "Cannot read the file " + path_};
    }
    // The returned view points into contents_, so the next read invalidates it.
    contents_ = std::move(*contents);
    return contents_;
}

void EncodedFile::write(platform::SecretBytes) {
    throw asn1::Failure{asn1::kFileUnusable, "Cannot encode into the file " + path_};
}

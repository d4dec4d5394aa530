#include "components/toolkit/sig_documents.h"

#include <memory>

#include "components/toolkit/cms_steps.h"
#include "components/toolkit/der_heads.h"
#include "components/toolkit/pki_calls.h"
#include "pkitoolkit/src/pkcs/cms/signed_data.h"
#include "pkitoolkit/src/pkcs/cms/signed_reg.h"

namespace components::toolkit {

namespace {

/// Signs with the content left out, and stores the signature in a sig document with the file's
/// name and time and `content`.
Bytes signedSigDocument(CMSSignedData& message, const Signer& signer,
                        const SigningSettings& settings, const std::string& fileName,
                        const std::string& time, const ByteArray& content) {
    SigningSettings detached = settings;
    detached.includeContent = false;
    const Bytes signedData = signWith(message, signer, detached);
    SignedReg document;
    const ByteArray signedDer(ByteView{signedData});
    document.setSignedData(&signedDer);
    document.setContentFileName(fileName.c_str());
    const ByteArray timeText(time);
    document.setGenTime(&timeText);
    document.setContent(&content);
    const std::unique_ptr<ByteArray> stored(document.encode());
    return bytesOf(*stored);
}

}  // namespace

Bytes makeSigDocument(ByteView content, const std::string& fileName, const std::string& time,
                      const Signer& signer, const SigningSettings& settings, const Bytes* earlier) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        const ByteArray bytes(content);
        if (earlier) {
            SignedReg previous;
            translated(kMalformedMessage, [&] { previous.decode(ByteArray(ByteView(*earlier))); });
            const std::unique_ptr<ByteArray> signedData(previous.getSignedData());
            message.decode(*signedData, bytes);
            requireEarlierSigners(message, ByteArray());
        } else {
            message.setContent(bytes, nullptr, false);
        }
        return signedSigDocument(message, signer, settings, fileName, time, bytes);
    });
}

SigDocument readSigDocument(ByteView stored) {
    SignedReg document;
    translated(kMalformedMessage, [&] { document.decode(ByteArray(stored)); });
    return translated(kWrongSignature, [&] {
        SigDocument read;
        const std::unique_ptr<ByteArray> content(document.getContent());
        const std::unique_ptr<ByteArray> name(document.getContentFileName());
        const std::unique_ptr<ByteArray> time(document.getGenTime());
        const std::unique_ptr<ByteArray> signedData(document.getSignedData());
        CMSSignedData message;
        // The document's content is given once: compared anew for each signer, a document of many
        // signers and a large content took time that grew with their product.
        message.decode(*signedData, *content);
        // A content that the SignedData carries is what its signers signed, and the document's
        // own must be the same.
        ByteArray carried;
        message.getContent(&carried);
        require(carried.isEmpty() || carried == *content, kWrongSignature);
        read.signers = verifiedSigners(message, ByteArray());
        read.content = bytesOf(*content);
        read.fileName = std::string(name->text());
        read.modificationTime = std::string(time->text());
        return read;
    });
}

MessageAround sigDocumentAround(const std::string& path, uint64_t offset, uint64_t size,
                                const std::string& fileName, const std::string& time,
                                const Signer& signer, const SigningSettings& settings,
                                const Bytes* earlierSignedData) {
    return translated(kSigningFailed, [&] {
        CMSSignedData message;
        message.setMakeContentInfoType(true);
        if (earlierSignedData) {
            decodeOverFile(message, *earlierSignedData, path, offset, size);
            requireEarlierSigners(message, ByteArray());
        } else {
            require(offset == 0, kSigningFailed);
            message.setContentOfFile(path.c_str(), size, nullptr, false);
        }
        // The document of a content of one byte, whose OCTET STRING at the end gives way to the
        // header of the file's bytes. A document of nothing cannot be made.
        const Bytes bytes = signedSigDocument(message, signer, settings, fileName, time,
                                              ByteArray(std::string_view("x")));
        require(bytes.size() >= 3 && bytes[bytes.size() - 3] == 0x04 &&
                    bytes[bytes.size() - 2] == 0x01 && bytes.back() == 'x',
                kSigningFailed, "document");
        MessageAround around;
        around.head.assign(bytes.begin(), bytes.end() - 3);
        appendHeader(around.head, 0x04, size);
        return around;
    });
}

std::optional<SigFile> readSigDocumentFile(const std::string& path, bool verify) {
    FileHead file(path, kLargestSigHead);
    HeadReader reader(file.bytes(), file.size());
    const auto signedData = reader.whole(0x30);
    const auto name = reader.whole(0x0C);
    const auto time = reader.any();
    const auto content = reader.next(0x04);
    if (!signedData || !name || !time || !content || content->end != file.size()) {
        return std::nullopt;
    }
    {
        // A SignedData that carries a content of its own is read whole, where it wins.
        CMSSignedData carrying;
        ByteArray carried;
        try {
            carrying.decode(ByteArray(*signedData));
            carrying.getContent(&carried);
        } catch (const PKIException&) {
            return std::nullopt;
        }
        if (!carried.isEmpty()) {
            return std::nullopt;
        }
    }
    // The document of an empty content gives the name and time as they are read whole.
    Bytes stored(file.bytes().begin(),
                 file.bytes().begin() + static_cast<ptrdiff_t>(content->start));
    appendElement(stored, 0x04, {});
    SignedReg document;
    translated(kMalformedMessage, [&] { document.decode(ByteArray(ByteView(stored))); });
    return translated(kWrongSignature, [&] {
        SigFile found;
        const std::unique_ptr<ByteArray> fileName(document.getContentFileName());
        const std::unique_ptr<ByteArray> genTime(document.getGenTime());
        found.document.fileName = std::string(fileName->text());
        found.document.modificationTime = std::string(genTime->text());
        found.signedData = platform::toBytes(*signedData);
        found.contentOffset = content->content;
        found.contentSize = content->end - content->content;
        if (verify) {
            CMSSignedData message;
            decodeOverFile(message, *signedData, path, found.contentOffset, found.contentSize);
            found.document.signers = verifiedSigners(message, ByteArray());
        }
        return found;
    });
}

}  // namespace components::toolkit

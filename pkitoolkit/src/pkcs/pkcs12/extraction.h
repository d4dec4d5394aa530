// Turns the bags that were read into the files of one folder. Nothing is written before `save`, and
// then all files are or none, so that no key ends up beside another's certificate.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pkitoolkit/src/pkcs/pkcs12/pkcs12_impl.h"

namespace pkitoolkit {

class BagExtraction {
public:
    using Items = std::vector<ByteArray>;

    explicit BagExtraction(const PKCS12_Impl& source) : source_(source) {}

    // Both return the contents of the files that they add, except for CA certificates.
    Items addKeys(PKCS12BagEntry::Kind kind, bool plain);
    Items addCertificates();

    // Null or empty stands for the working folder. Fails as `FileUtil::saveTogether` does.
    void save(const char* folder) const;

private:
    const PKCS12_Impl& source_;
    // By name; of two with one name the later stays.
    std::map<std::string, ByteArray> files_;
    int otherKeys_ = 0;
    int otherCertificates_ = 0;
};

}  // namespace pkitoolkit

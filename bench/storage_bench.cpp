// How the certificate list grows with the number of subject folders, against a loop over OpenSSL
// that makes the same rows from the same folders.
#include <openssl/bn.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bench/report.h"
#include "keystead/storage/cert_list.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/setup.h"
#include "platform/c_handle.h"
#include "platform/paths.h"
#include "tests/support/files.h"
#include "tests/support/practice_authority.h"
#include "tests/support/temp_home.h"

namespace {

using namespace keystead;

// Dotted form, since peerRow() compares it as text with what OBJ_obj2txt() writes. main() gives
// the library the same policy with spaces between the numbers.
constexpr std::string_view kPolicy = "1.2.410.999999.1.1";
constexpr std::string_view kPolicyName = "practice";
// The loop's table of display names: empty, or the practice policy's.
std::string peerPolicyName;

using Bio = platform::CHandle<BIO, BIO_free>;

// BIO_get_mem_data() lends a pointer into the BIO's own buffer, which has no closing null, so the
// text is copied by its length while the BIO still lives.
std::string textOf(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string nameText(const X509_NAME* name) {
    const Bio bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
    return textOf(bio.get());
}

// A name without a common name leaves the zeroed buffer as it is and gives an empty string; one
// longer than 255 bytes is cut.
std::string commonName(X509_NAME* name) {
    char text[256] = {};
    X509_NAME_get_text_by_NID(name, NID_commonName, text, sizeof text);
    return text;
}

std::string extensionText(X509* certificate, int nid) {
    const int index = X509_get_ext_by_NID(certificate, nid, -1);
    if (index < 0) {
        return {};
    }
    const Bio bio(BIO_new(BIO_s_mem()));
    X509V3_EXT_print(bio.get(), X509_get_ext(certificate, index), 0, 0);
    return textOf(bio.get());
}

// Converts the certificate's UTC time to local time: 15:30:00 becomes 00:30:00 of the next day at
// UTC+9. Year first and zero-padded, the texts sort as the times do, which peerRow() needs to
// compare them.
std::string timeText(const ASN1_TIME* time) {
    std::tm fields{};
    ASN1_TIME_to_tm(time, &fields);
    const std::time_t seconds = timegm(&fields);
    localtime_r(&seconds, &fields);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    return text;
}

std::string hexOf(const unsigned char* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The fields of a row, each as text, and the names that the policy gives it.
struct PeerRow {
    std::string version, serial, signatureAlgorithm, keyAlgorithm, key, distributionPoints,
        keyUsage, extendedKeyUsage, subject, subjectCn, issuer, issuerCn, altName, policies,
        policyId, notBefore, notAfter, caName, policyName, location, folder;
    bool validNow = false;
};

// Null where the certificate makes no row, as where its policy has no display name.
std::optional<PeerRow> peerRow(const std::vector<unsigned char>& der) {
    const unsigned char* next = der.data();
    const platform::CHandle<X509, X509_free> certificate(
        d2i_X509(nullptr, &next, static_cast<long>(der.size())));
    if (!certificate) {
        return std::nullopt;
    }
    X509* x509 = certificate.get();
    PeerRow row;
    // The encoding counts versions from zero, so a stored 2 shows as "V3".
    row.version = "V" + std::to_string(X509_get_version(x509) + 1);
    const platform::CHandle<BIGNUM, BN_free> serial(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(x509), nullptr));
    // Both strings are OpenSSL's allocations, copied into the row and then freed here. A serial
    // number of 26 gives "1A (26)".
    char* hex = BN_bn2hex(serial.get());
    char* decimal = BN_bn2dec(serial.get());
    row.serial = std::string(hex) + " (" + decimal + ")";
    OPENSSL_free(hex);
    OPENSSL_free(decimal);
    row.signatureAlgorithm = OBJ_nid2ln(X509_get_signature_nid(x509));
    const X509_PUBKEY* key = X509_get_X509_PUBKEY(x509);
    // X509_PUBKEY_get0_param() lends pointers into the certificate: neither may be freed, and both
    // are good only while `certificate` lives. The bits are the key alone, without its algorithm.
    const unsigned char* bits = nullptr;
    int size = 0;
    ASN1_OBJECT* algorithm = nullptr;
    X509_PUBKEY_get0_param(&algorithm, &bits, &size, nullptr, key);
    row.keyAlgorithm = OBJ_nid2ln(OBJ_obj2nid(algorithm));
    row.key = hexOf(bits, static_cast<size_t>(size));
    row.distributionPoints = extensionText(x509, NID_crl_distribution_points);
    row.keyUsage = extensionText(x509, NID_key_usage);
    row.extendedKeyUsage = extensionText(x509, NID_ext_key_usage);
    row.subject = nameText(X509_get_subject_name(x509));
    row.subjectCn = commonName(X509_get_subject_name(x509));
    row.issuer = nameText(X509_get_issuer_name(x509));
    row.issuerCn = commonName(X509_get_issuer_name(x509));
    row.altName = extensionText(x509, NID_subject_alt_name);
    row.policies = extensionText(x509, NID_certificate_policies);
    // Decoded anew, so the handle owns the result. It is null where the extension is absent, and
    // policyId then stays empty.
    const platform::CHandle<CERTIFICATEPOLICIES, CERTIFICATEPOLICIES_free> policies(
        static_cast<CERTIFICATEPOLICIES*>(
            X509_get_ext_d2i(x509, NID_certificate_policies, nullptr, nullptr)));
    if (policies && sk_POLICYINFO_num(policies.get()) > 0) {
        char text[128] = {};
        // Of several policies the last one counts. The final 1 in OBJ_obj2txt() asks for numbers
        // even where OpenSSL knows a name, so that the text can equal kPolicy.
        const POLICYINFO* last =
            sk_POLICYINFO_value(policies.get(), sk_POLICYINFO_num(policies.get()) - 1);
        OBJ_obj2txt(text, sizeof text, last->policyid, 1);
        row.policyId = text;
    }
    row.notBefore = timeText(X509_get0_notBefore(x509));
    row.notAfter = timeText(X509_get0_notAfter(x509));
    // Comes after all the decoding, so that a certificate without a display name still costs the
    // full reading, which the first set of figures in main() measures.
    if (row.policyId != kPolicy || peerPolicyName.empty()) {
        return std::nullopt;
    }
    row.caName = "own";
    row.policyName = peerPolicyName;
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    localtime_r(&now, &fields);
    char nowText[32] = {};
    std::strftime(nowText, sizeof nowText, "%Y-%m-%d %H:%M:%S", &fields);
    // Compared as text, both sides in local time. The start is exclusive and the end inclusive: a
    // certificate that starts at 09:00:00 is valid from 09:00:01.
    row.validNow = nowText > row.notBefore && nowText <= row.notAfter;
    return row;
}

// The list's own walk: subject folders in order, each one's signing certificate, and at most
// kMostRows rows.
std::vector<PeerRow> peerList(const std::filesystem::path& user) {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(user)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    // directory_iterator gives no fixed order. Paths sort as text, so folder "10" comes before
    // "2".
    std::sort(folders.begin(), folders.end());
    std::vector<PeerRow> rows;
    for (const auto& folder : folders) {
        std::ifstream file(folder / "signCert.der", std::ios::binary);
        if (!file) {
            continue;
        }
        const std::vector<unsigned char> der((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
        // Counts rows made, not folders seen, so folders whose certificates make no row never end
        // the walk.
        if (rows.size() >= CCertList::kMostRows) {
            break;
        }
        if (auto row = peerRow(der)) {
            row->location = folder.string();
            row->folder = folder.filename().string();
            rows.push_back(std::move(*row));
        }
    }
    return rows;
}

// Seconds for one listing, ours and the loop's, taking turns: the medians.
bench::Medians secondsToList(platform::ByteView certificate, size_t folders, size_t expectedRows) {
    const test::TempHome home;
    librarySetup().programFolder = platform::pathText(test::home()) + "\\";
    const auto user = test::home() / "home/NPKI/Quillmark/User";
    for (size_t i = 0; i < folders; ++i) {
        // Each folder holds the same certificate, so either all of them can make a row or none
        // can.
        test::writeFile(user / std::to_string(i) / "signCert.der", certificate);
    }
    CToolkitSession session;
    CCertList list(&session);
    CCertList::Rows rows;
    return bench::mediansTakingTurns(
        [&] {
            // A failed or short listing throws, and nothing in main() catches it, so it cannot
            // pass for a fast one.
            if (list.LoadCertList(kMediaHardDisk, kAllCas, "", "", rows) != 0 ||
                rows.size() != expectedRows) {
                throw std::runtime_error("the list is wrong");
            }
        },
        [&] {
            if (peerList(user).size() != expectedRows) {
                throw std::runtime_error("the peer's list is wrong");
            }
        });
}

}  // namespace

int main() {
    const platform::Bytes certificate = test::PracticeAuthority().issuePairs().sign.certificate;
    // The growth figure below takes read[2] and read[3] as the runs of 1,000 and 10,000, so the
    // order matters. If ours goes from 2 ms to 22 and the loop's from 2 to 20, the growths are 11
    // and 10, and their ratio of 1.1 meets the target.
    constexpr size_t kCounts[] = {10, 100, 1000, 10000};

    // Certificates whose policy has no display name are read in full but make no row, so only
    // with those does a list get through all the folders.
    std::vector<bench::Medians> read;
    for (const size_t count : kCounts) {
        // Needs the setup without the policy, so this loop has to stay ahead of the Add() calls
        // below; both sides must then give 0 rows.
        read.push_back(secondsToList(certificate, count, 0));
        bench::report("read " + bench::counted(count) + " certificates for the list",
                      read.back().ours * 1000, "OpenSSL loop", read.back().theirs * 1000, "ms",
                      bench::atMost(1.5));
    }
    // Linear growth gives 10. The two sizes are measured at different moments, so the growth is
    // set against the loop's, which meets the same load and the same file system then.
    bench::report("read 10,000 certificates for the list, growth from 1,000",
                  read[3].ours / read[2].ours, "the OpenSSL loop's growth",
                  read[3].theirs / read[2].theirs, "x", bench::atMost(1.2));

    librarySetup().policyOids.Add("1 2 410 999999 1 1");
    librarySetup().policyNames.Add(std::string(kPolicyName));
    // Switches the loop over together with the library. With only one of them changed, a row count
    // in secondsToList() would differ from the expected one and throw.
    peerPolicyName = kPolicyName;
    for (const size_t count : kCounts) {
        // Above the limit the expected count is the limit itself. peerList() still collects and
        // sorts all the folder names there, but decodes no more certificates once it has that many
        // rows.
        const bench::Medians list =
            secondsToList(certificate, count, std::min(count, CCertList::kMostRows));
        bench::report("list " + bench::counted(count) + " certificates up to the row limit",
                      list.ours * 1000, "OpenSSL loop", list.theirs * 1000, "ms",
                      bench::atMost(1.5));
    }
}

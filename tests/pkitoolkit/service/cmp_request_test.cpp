// The requests that the client sends in its three flows, as openssl reads them: every field in its
// order, every identifier, every small number and the size of every octet string, against
// cmp_requests.txt. An authority may refuse a request that the practice one accepts, for a field
// out of order, an optional field more or less, or a nonce of another size; the practice
// authority would not show such a change, this comparison does. What differs from one run to the
// next (keys, signatures, nonces, times, serial numbers, names of the enrolment) is left out.
// ZEVRA_RECORD_REQUESTS=1 writes the file anew, to be read over before it is kept.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "pkitoolkit/src/service/cmp/cmp_client.h"
#include "tests/pkitoolkit/service/service_test.h"
#include "tests/support/command.h"
#include "tests/support/locations.h"

namespace {

const std::filesystem::path kRequests =
    test::sourceDir() / "tests/pkitoolkit/service/cmp_requests.txt";

// One line of `openssl asn1parse` as the depth, the kind and what of the value holds from run to
// run. Constructed lengths follow from their parts and are left out.
std::string shapeOf(const std::string& line) {
    static const std::regex parsed(
        R"(^\s*\d+:d=(\d+)\s+hl=\d+\s+l=\s*(\d+)\s+(cons|prim):\s*(.*?)\s*$)");
    std::smatch field;
    if (!std::regex_match(line, field, parsed)) {
        return "? " + line;
    }
    const std::string depth(static_cast<size_t>(std::stoi(field[1])) * 2, ' ');
    const std::string length = field[2];
    std::string kind = field[4];
    if (field[3] == "cons") {
        return depth + kind;
    }
    const size_t colon = kind.find(':');
    std::string value = colon == std::string::npos ? "" : kind.substr(colon + 1);
    kind = std::regex_replace(kind.substr(0, colon == std::string::npos ? kind.size() : colon),
                              std::regex(R"(\s*\[HEX DUMP\]|\s+$)"), "");
    if (kind == "NULL") {
        return depth + kind;
    }
    if (kind == "OBJECT" || kind == "BOOLEAN") {
        return depth + kind + " " + value;
    }
    if (kind == "INTEGER" && std::stoi(length) <= 2) {
        return depth + kind + " " + value;
    }
    if (kind == "INTEGER" || kind == "GENERALIZEDTIME" || kind == "UTCTIME" ||
        (kind.ends_with("STRING") && kind != "OCTET STRING" && kind != "BIT STRING")) {
        return depth + kind;
    }
    return depth + kind + " l=" + length;
}

std::string shapeOfFile(const std::string& file) {
    std::istringstream lines(test::openssl("asn1parse -inform DER -in " + file));
    std::string shape = "# " + file + "\n";
    for (std::string line; std::getline(lines, line);) {
        shape += shapeOf(line) + "\n";
    }
    return shape;
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

// Issue over TCP with both certificates, update over HTTP, revocation over TCP.
TEST(CmpRequests, KeepTheirFieldsOrderAndSizes) {
    test::PracticePki pki;
    QMPKI::X509Certificate encryption;
    encryption.decodeFile((pki.folder() / "encryption.der").c_str());
    const QString tcpUrl = QString("http://%1/cmp").arg(pki.host());
    std::string shapes;

    CMP first;
    const auto enrolment = pki.enrol();
    first.setCMPProtocol(CMP_PROTOCOL_TCP);
    first.issueCert(tcpUrl, pki.tcpPort(), &encryption, text(enrolment.reference),
                    text(enrolment.code), text(enrolment.idn), test::kPassword);
    for (const char* file : {"issue_genm.ber", "issue_ir.ber", "issue_certconf.ber"}) {
        shapes += shapeOfFile(file);
    }

    test::logInToCmpService(pki);
    CMP update;
    test::renewsPairsOf(update, first, CMP_PROTOCOL_HTTP);
    update.updateCert(QString("%1:%2").arg(pki.host()).arg(pki.httpPort()), 0, &encryption,
                      test::kPassword);
    for (const char* file : {"update_genm.ber", "update_kur.ber", "update_certconf.ber"}) {
        shapes += shapeOfFile(file);
    }

    CMP revocation;
    revocation.setCMPProtocol(CMP_PROTOCOL_TCP);
    revocation.setSignCert(update.getSignCert());
    revocation.setKmCert(update.getKmCert());
    revocation.setSignPrivateKey(update.getSignEncPrivateKey(), test::kPassword);
    revocation.revokeCert(tcpUrl, pki.tcpPort(), PKIXCMP_REASON_KEY_COMPROMISE);
    shapes += shapeOfFile("revoke_rr.ber");

    if (std::getenv("ZEVRA_RECORD_REQUESTS") != nullptr) {
        std::ofstream(kRequests) << shapes;
    }
    std::ifstream recorded(kRequests);
    ASSERT_TRUE(recorded) << kRequests;
    std::ostringstream expected;
    expected << recorded.rdbuf();
    EXPECT_EQ(shapes, expected.str());
}

// How the certificate list grows with the number of subject folders.
#include <stdexcept>

#include "bench/report.h"
#include "keystead/storage/cert_list.h"
#include "keystead/support/npki_folders.h"
#include "keystead/support/setup.h"
#include "platform/paths.h"
#include "tests/support/files.h"
#include "tests/support/practice_authority.h"
#include "tests/support/temp_home.h"

namespace {

using namespace keystead;

double secondsToList(platform::ByteView certificate, size_t folders, size_t expectedRows) {
    const test::TempHome home;
    ProgramFolder = platform::pathText(test::home()) + "\\";
    for (size_t i = 0; i < folders; ++i) {
        test::writeFile(
            test::home() / "home/NPKI/Quillmark/User" / std::to_string(i) / "signCert.der",
            certificate);
    }
    CToolkitSession session;
    CCertList list(&session);
    CCertList::Rows rows;
    return bench::secondsPerCall([&] {
        if (list.LoadCertList(kMediaHardDisk, kAllCas, "", "", rows) != 0 ||
            rows.size() != expectedRows) {
            throw std::runtime_error("the list is wrong");
        }
    });
}

void compare(const std::string& figure, double thousand, double hundred) {
    bench::report(figure, thousand * 1000, "100 of them", hundred * 1000, "ms", bench::atMost(12));
    bench::report(figure, thousand, "s", bench::atMost(1));
}

}  // namespace

int main() {
    const platform::Bytes certificate = test::PracticeAuthority().issuePairs().sign.certificate;

    // A list ends at 300 rows. Certificates whose policy has no name are read in full but make no
    // row, so only with those does it get through all the folders.
    compare("read 1,000 certificates for the list", secondsToList(certificate, 1000, 0),
            secondsToList(certificate, 100, 0));

    PolicyOidList.Add("1 2 410 999999 1 1");
    PolicyNameList.Add("practice");
    compare("list 1,000 certificates up to the row limit",
            secondsToList(certificate, 1000, CCertList::kMostRows),
            secondsToList(certificate, 100, 100));
}

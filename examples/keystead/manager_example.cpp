// A first program on libKeystead.so: issue a subscriber's certificates onto the hard disk and renew
// them, without a dialog.
//
//   manager_example <host> <cmp port> <http port> <encryption certificate URL> <policy OID>
//                   <reference number> <authorisation code> <password>
//
// The authority gives a subscriber a reference number and an authorisation code. Its addresses
// and the policy of its certificates come from the host program, its roots and directories from
// VUZEvaroziV30.conf and Quillmark.conf in the program folder ~/.local/share/zevra/Quillmark.
// The new pair lands in ~/NPKI/<authority>/User/<subject>/, its key under the password.
//
// Texts cross the interface in CP949, so the subject prints in that code page.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "keystead/keystead.h"

namespace {

using keystead::ByteString;

// An output record that the library fills, and that releases itself with CLTK_BINSTR_Delete.
using keystead::cltk::Output;

// The library puts a zero byte behind what it fills in.
const char* text(const Output& output) {
    return output.data ? reinterpret_cast<const char*>(output.data) : "";
}

// What QM_CertIssue and QM_CertUpdate give back.
struct Certified {
    Output subjectDn, validity, medium, path, pin, tokenDriver, message;
};

void check(int result, const char* step, const Output& message) {
    // A failure that the authority reported has its own code and text.
    if (result != keystead::kMgmtOk) {
        std::printf("%s failed: %d %s\n", step, result, text(message));
        std::exit(1);
    }
}

void print(const char* step, const Certified& result) {
    std::printf("%s\n  subject   %s\n  valid to  %s\n  medium    %s\n", step,
                text(result.subjectDn), text(result.validity), text(result.medium));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr,
                     "usage: %s host cmp-port http-port encryption-url policy reference code "
                     "password\n",
                     argv[0]);
        return 2;
    }
    const ByteString host = argv[1];
    const int cmpPort = std::atoi(argv[2]);
    const int httpPort = std::atoi(argv[3]);
    const ByteString encryptionCertificate = argv[4];
    const ByteString policies = std::string(argv[5]) + ":Practice|";
    const ByteString reference = argv[6];
    const ByteString code = argv[7];
    const ByteString password = argv[8];
    const ByteString folder = "Quillmark";
    const ByteString noDialogs = "false";
    const ByteString hardDisk = "HARDDISK";
    const ByteString payPath = "/pay";

    // The last argument: one root, whose digest in Quillmark.conf is SHA-256 (1 + 10).
    Output message;
    check(QM_InitIssueManagement(&folder, &host, cmpPort, &host, httpPort, &encryptionCertificate,
                                 0, &policies, 11),
          "initialisation", message);

    // "false" turns the dialogs off for the next issuance: the configuration says it all.
    check(QM_SetIssueConfig(&noDialogs, nullptr, &hardDisk, &reference, &code, &password, &message),
          "issue configuration", message);
    Certified issued;
    check(QM_CertIssue(&issued.subjectDn, &issued.validity, &issued.medium, &issued.path,
                       &issued.pin, &issued.tokenDriver, &issued.message),
          "issuance", issued.message);
    print("issued", issued);

    // A renewal names the pair by its subject, and first asks the authority's payment page.
    const ByteString subject = text(issued.subjectDn);
    check(QM_SetRenewalConfig(&noDialogs, nullptr, &hardDisk, &subject, &password, &message),
          "renewal configuration", message);
    Certified renewed;
    check(QM_CertUpdate(&host, httpPort, &payPath, &renewed.subjectDn, &renewed.validity,
                        &renewed.medium, &renewed.path, &renewed.pin, &renewed.tokenDriver,
                        &renewed.message),
          "renewal", renewed.message);
    print("renewed", renewed);
}

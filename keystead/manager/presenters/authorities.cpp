/*
 * Runs the dialog that lists CA or root certificates from two folders and acts on the chosen row.
 * FillCAList() reads the *.der files, turns each into a row through describe(), and returns a list
 * in the same order as the rows it gave the window. The dialog loop depends on that match, because
 * an action carries just a row number. Viewing opens the file itself, while the digest check uses
 * the bytes read for the list.
 */
#include "keystead/manager/presenters/authorities.h"

#include "keystead/manager/presenters/root_digest.h"
#include "keystead/storage/root_cert_process.h"
#include "keystead/support/client_log.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/folder_listing.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace keystead {
namespace {

using Kind = AuthorityAction::Kind;

struct Authority {
    platform::Path file;
    // As read for the row, so that the digest is that of the certificate shown.
    platform::Bytes certificate;
};

// Unlike GetCNFromDN, this also finds a name at the end of the DN.
std::optional<std::string> GetNameFromDN(const std::string& dn) {
    // The search runs on a lowered copy but the cut is made in `dn`, so both must have the same
    // length. A CN wins over an OU wherever it stands: "OU=Unit,CN=Root A" finds "cn=" at 8 and
    // returns the text from 11, "Root A", to the end as no comma follows.
    const std::string lower = platform::toLower(dn);
    for (const std::string_view label : {"cn=", "ou="}) {
        if (const size_t position = lower.find(label); position != std::string::npos) {
            const std::string rest = dn.substr(position + label.size());
            return rest.substr(0, rest.find(','));
        }
    }
    return std::nullopt;
}

// An exact comparison, so a name in other letter case does not match.
bool isNationalRoot(const std::string& name) {
    return name == "CertRSA01" || name == "KISA RootCA 1" || name == "KISA RootCA 4";
}

std::optional<AuthorityRow> describe(CToolkitSession& session, ByteView certificate, bool isRoot) {
    std::string subjectDn;
    std::string issuerDn;
    // If loading fails both names stay empty, no label is found in them, and the certificate gets
    // no row. FreeCert() belongs to a successful load.
    if (session.LoadCert(certificate) == storage::kSuccess) {
        session.GetSubjectName(subjectDn);
        session.GetIssuerName(issuerDn);
        session.FreeCert();
    }
    const auto subject = GetNameFromDN(subjectDn);
    const auto issuer = GetNameFromDN(issuerDn);
    if (!subject || !issuer) {
        return std::nullopt;
    }
    // The certificate's own issuer name is shown just for a root outside the national ones. Every
    // intermediate and the national roots get the fixed issuer and label below.
    if (isRoot && !isNationalRoot(*subject)) {
        return AuthorityRow{*subject, *issuer, "인증기관"_ko};
    }
    return AuthorityRow{*subject, "한국인터넷진흥원(KISA)"_ko, "공인인증기관"_ko};
}

std::vector<Authority> FillCAList(AuthorityWindow& window, CToolkitSession& session, bool roots) {
    const std::string folder =
        roots ? GetBaseFolder(BaseFolder::Home) + "\\NPKI\\KISA\\"
              : (GetBaseFolder(BaseFolder::Data) + '\\').append(CRootCertProcess::kCaFolder);
    CStrArray names;
    ListFiles(folder, "*.der", names);

    std::vector<Authority> authorities;
    std::vector<AuthorityRow> rows;
    for (const std::string& name : names) {
        const platform::Path file = platform::nativePath(folder + name);
        // An unreadable file becomes empty bytes and is left to describe() to turn down.
        const auto certificate = platform::readFile(file).value_or(platform::Bytes());
        if (const auto row = describe(session, certificate, roots)) {
            // Both lists grow together, or a row number would point to another certificate.
            authorities.push_back({file, certificate});
            rows.push_back(*row);
        }
    }
    window.setRows(rows);
    return authorities;
}

void view(const Authority& authority) {
    if (const std::error_code error = platform::openInDesktop(authority.file)) {
        WriteClientLogPair("Certificate viewer not started", error.message());
    }
}

void checkRoot(const Authority& root, CToolkitSession& session, int hashAlgorithm) {
    if (ByteString digest; session.Hash(hashAlgorithm, root.certificate, digest) == 0) {
        runRootDigestDialog(digest, hashAlgorithm);
    }
}

}  // namespace

void runAuthorityDialog(CToolkitSession& session, int hashAlgorithm) {
    const auto window = dialogs().openAuthorities();
    auto listed = FillCAList(*window, session, false);
    for (auto action = window->next(); action.kind != Kind::Close; action = window->next()) {
        if (action.kind == Kind::ShowIntermediates || action.kind == Kind::ShowRoots) {
            // Refills the window and `listed` in one step, so later row numbers refer to the new
            // list.
            listed = FillCAList(*window, session, action.kind == Kind::ShowRoots);
        } else if (action.row >= listed.size()) {
            // Also covers an empty list, where every row number is out of range.
            continue;
        } else if (action.kind == Kind::View) {
            view(listed[action.row]);
        } else {
            checkRoot(listed[action.row], session, hashAlgorithm);
        }
    }
}

}  // namespace keystead

/*
 * Turns a wish into an opened credential. chooseCredential makes one Chooser per call, which shows
 * the selection dialog, searches the medium silently, or does the first and then opens the pick
 * with the given password. Dialog and silent search both run on a CertChoice whose rows pass
 * through `admit`, so the same filters hold for either. The result, the token object and a
 * function that can open the key-management key later then move into the Credential. Error codes
 * of the manager leave as Failure.
 */
#include "components/shared/certificate_choice.h"

#include <algorithm>
#include <map>
#include <vector>

#include "components/shared/failure.h"
#include "components/shared/program_folder.h"
#include "keystead/cltk/algorithms.h"
#include "keystead/manager/presenters/selection.h"
#include "keystead/manager/result_codes.h"
#include "keystead/storage/pkcs11_driver_list.h"
#include "keystead/storage/pkcs11_util.h"
#include "keystead/storage/storage_wrapper.h"
#include "keystead/support/dialogs.h"
#include "keystead/support/setup.h"
#include "keystead/ui/session.h"
#include "platform/code_page.h"
#include "platform/gui_thread.h"
#include "platform/page_site.h"
#include "platform/registry.h"

namespace components {
namespace {

using namespace keystead;
using platform::SecretString;

MediaType typeOf(Medium medium) {
    switch (medium) {
        case Medium::Removable:
            return kMediaRemovable;
        case Medium::SmartCard:
            return kMediaSmartCard;
        case Medium::Token:
            return kMediaToken;
        default:
            return kMediaHardDisk;
    }
}

// Cuts at any one of the separator characters, trims the items and drops empty ones: "a||b;" cut
// at "|;" gives "a" and "b".
std::vector<std::string> split(std::string_view text, const char* separators) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::string_view item = text.substr(0, text.find_first_of(separators));
        if (!platform::trimmed(item).empty()) {
            items.emplace_back(platform::trimmed(item));
        }
        // The last item has no separator behind it, so size + 1 would run past the end; the
        // minimum keeps remove_prefix within its precondition.
        text.remove_prefix(std::min(item.size() + 1, text.size()));
    }
    return items;
}

/// Identifiers, with blanks between the arcs as the list has them, and their names.
std::map<std::string, std::string> policiesOf(std::string_view table) {
    std::map<std::string, std::string> policies;
    for (const std::string& entry : split(table, "|;")) {
        // Splits at the first colon, so a name may hold further colons. "1.2.3:Gold" gives the key
        // "1 2 3" with "Gold"; "1.2.3" gives the same key with an empty name, which `admit` takes
        // as "keep the row's own name". A repeated identifier keeps its last name.
        const size_t colon = entry.find(':');
        std::string oid = entry.substr(0, colon);
        std::ranges::replace(oid, '.', ' ');
        policies[oid] = colon != std::string::npos ? entry.substr(colon + 1) : "";
    }
    return policies;
}

/// The names by which the certificate manager's last set-up calls the own authority's policies,
/// when a page of this page's site ran it.
std::map<std::string, std::string> ownPoliciesOfThisSite() {
    const auto registry = platform::Registry::forUser();
    // Names stored by another site's page are ignored, so one site cannot relabel the certificates
    // that another one lists.
    if (registry.text(kOwnPoliciesKey, kOwnPoliciesSiteName).value_or("") != platform::pageSite()) {
        return {};
    }
    return policiesOf(registry.text(kOwnPoliciesKey, kOwnPoliciesName).value_or(""));
}

// A GUI that has stopped counts as the user's cancelling, so callers handle one case instead of
// two.
void withDialogs(const std::function<void()>& work) {
    try {
        ui::runWithDialogs(work);
    } catch (const platform::GuiStopped&) {
        throw Failure(kCancelled);
    }
}

Failure failureOf(int code, const ErrorInfo& error) {
    switch (code) {
        case kMgmtNoSuchCertificate:
            return Failure(kNoSuchCertificate);
        case storage::kWrongPassword:
        case storage::kWrongTokenPin:
            return Failure(kWrongPassword);
        default:
            // A wrong card PIN is recognised by the error's detail and not by `code`, so this test
            // has to come before the general failure below.
            if (error.detail == cltk::kErrWrongCardPin) {
                return Failure(kWrongPassword);
            }
            // A key file whose form or cipher the manager does not read, whatever the password.
            return Failure(code == storage::kKeyNotRead && error.detail == cltk::kErrBadEncryptedKey
                               ? kKeyFileNotRead
                               : kMediumFailed,
                           error.message.str());
    }
}

// Good for a single choice, since `choose` moves the token object out at its end.
class Chooser {
public:
    explicit Chooser(const Wish& wish)
        : wish_(wish), policies_(policiesOf(wish.policies)), subjectDn_(wish.subjectDn) {}

    // Without a password the dialog does everything. With a password but no subject, the dialog
    // picks the certificate and `open` then applies the password. With both, no selection dialog
    // appears, and the user is asked for a PIN just when the medium is a card.
    std::shared_ptr<const Credential> choose() {
        if (wish_.password.empty()) {
            chosen_ = askUser(SelectMode::Sign);
        } else if (subjectDn_.empty()) {
            const ChosenCert picked = askUser(SelectMode::SubjectDn);
            // Subject and serial number together narrow `admit` to the picked row; the subject
            // alone could also match an older certificate of the same person.
            subjectDn_ = picked.subjectDn;
            serial_ = picked.serial;
            // Uses the medium and place of the pick, which may differ from the medium in the wish.
            open(picked.medium, {picked.mediumName}, picked.pin.text());
        } else {
            open(typeOf(wish_.medium), placesOfMedium(), askCardPin());
        }
        return std::make_shared<Credential>(chosen_, std::move(token_), kmKeyOpener());
    }

private:
    // Filters and relabels in one pass. An empty subject or serial number admits any, and a name
    // given in the wish is applied last, so it wins over the manager's.
    bool admit(CertListItem& row) const {
        if ((!subjectDn_.empty() && !platform::equalsIgnoringCase(row.subjectDn, subjectDn_)) ||
            (!serial_.empty() && row.serial != serial_)) {
            return false;
        }
        // The own authority's policies are all named alike here, unless the manager names them.
        for (const std::string& oid : split(row.policyIds, ",")) {
            if (const auto own = ownPolicies_.find(oid);
                own != ownPolicies_.end() && row.policyName == librarySetup().otherPolicyName) {
                row.policyName = own->second;
            }
        }
        for (const std::string& oid : split(row.policyIds, ",")) {
            if (const auto policy = policies_.find(oid); policy != policies_.end()) {
                row.policyName = policy->second.empty() ? row.policyName : policy->second;
                return true;
            }
        }
        // No policy matched, which is acceptable only if the wish named none.
        return policies_.empty();
    }

    /// A command opens only the key that it uses.
    CertChoice choiceFor(SelectMode mode) {
        // The filter captures `this` and the token goes in as a bare pointer, so a CertChoice must
        // not outlive the Chooser. Through `this` it also sees the subject and serial number as
        // they stand when rows are filtered.
        return {{mode, kAllCas, DriveList::Readable, cltk::kSha256, programFolder(),
                 typeOf(wish_.medium), [this](CertListItem& row) { return admit(row); }, true},
                session_,
                storage_,
                token_.get()};
    }

    ChosenCert askUser(SelectMode mode) {
        CertChoice choice = choiceFor(mode);
        withDialogs([&] {
            if (!runSelectionDialog(choice)) {
                throw Failure(kCancelled);
            }
        });
        return choice.chosen();
    }

    /// The key-management key that the choice left in its file, failing as a choice fails.
    KeyOpener kmKeyOpener() const {
        if (!chosen_.openKmKey) {
            return {};
        }
        // Captures a copy of the function, because the opener is called after this Chooser has
        // gone.
        return [open = chosen_.openKmKey](const ByteString& password) {
            ByteString key;
            ErrorInfo error;
            if (const int code = open(password, key, error)) {
                throw failureOf(code, error);
            }
            return key;
        };
    }

    /// A card is listed only with its PIN and counts wrong ones, so no page may try one.
    SecretString askCardPin() const {
        // Starts as an empty PIN and not as no value, so other media pass the test below; no value
        // then means that the user closed the PIN dialog.
        std::optional<SecretString> pin = SecretString();
        if (wish_.medium == Medium::SmartCard) {
            withDialogs([&] { pin = dialogs().askPin(PinStyle::Card); });
        }
        if (!pin) {
            throw Failure(kCancelled);
        }
        return *pin;
    }

    /// The drives or drivers to look through.
    std::vector<std::string> placesOfMedium() const {
        std::vector<std::string> places;
        if (wish_.medium == Medium::Removable) {
            CStrArray roots;
            ListDrives(roots, DriveList::Readable);
            places.assign(roots.begin(), roots.end());
        } else if (wish_.medium == Medium::Token) {
            CPKCS11DriverList drivers;
            drivers.Load(/*silent=*/true);
            for (const CPKCS11DriverInfo& driver : drivers) {
                places.push_back(driver.GetValue(CPKCS11DriverInfo::kName));
            }
        } else {
            // Hard disk and card need no place name, but one empty entry is needed for the loop in
            // `open` to run once.
            places.emplace_back();
        }
        return places;
    }

    /// Tries the password at the first place that holds the subject's certificate, and only there.
    void open(MediaType medium, const std::vector<std::string>& places,
              const SecretString& cardPin) {
        const SecretString& pin = medium == kMediaToken ? wish_.password : cardPin;
        for (const std::string& place : places) {
            CertChoice choice = choiceFor(SelectMode::Sign);
            const int code = choice.SelectCertNoUI(medium, place, pin, subjectDn_, wish_.password);
            if (code == storage::kSuccess) {
                chosen_ = choice.chosen();
                return;
            }
            // Listed rows mean that the certificate is here and opening it failed, so the search
            // ends. With places A, B and C and the certificate on B, A lists nothing and is passed
            // over, a wrong password on B throws, and C is not tried. A sole place reports its own
            // error even without rows.
            if (!choice.rows().empty() || places.size() == 1) {
                throw failureOf(code, choice.error());
            }
        }
        // Reached when there was no place at all, such as no removable drive, or when none of
        // several listed a match.
        throw Failure(kNoSuchCertificate);
    }

    // A reference, so the wish must live as long as the Chooser; chooseCredential's single
    // expression sees to that.
    const Wish& wish_;
    const std::map<std::string, std::string> policies_;
    // The names by which the certificate manager's set-up calls the own authority's policies.
    const std::map<std::string, std::string> ownPolicies_ = ownPoliciesOfThisSite();
    std::string subjectDn_;
    std::string serial_;
    CToolkitSession session_;
    CStorageWrapper storage_{programFolder()};
    std::unique_ptr<CPKCS11Util> token_ = std::make_unique<CPKCS11Util>();
    ChosenCert chosen_;
};

}  // namespace

std::shared_ptr<const Credential> chooseCredential(const Wish& wish) {
    return Chooser(wish).choose();
}

}  // namespace components

#include <algorithm>
#include <string>
#include <vector>

#include "components/shared/certificate_choice.h"
#include "components/shared/certificate_properties.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session_state.h"
#include "keystead/kit/identity.h"

namespace components::toolkit {

namespace {

constexpr size_t kCertificatePolicies = 17;

std::vector<std::string> listOf(std::string_view text, std::string_view separators) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        std::string item(platform::trimmed(text.substr(start, end - start)));
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
        start = end + 1;
    }
    return items;
}

/// Whether one of the certificate's policies is among the page's ("oid" or "oid:name", between
/// "|" or ";"), or the page names none.
bool hasAcceptedPolicy(ByteView certificate, std::string_view accepted) {
    std::vector<std::string> wanted;
    for (const std::string& entry : listOf(accepted, "|;")) {
        wanted.push_back(entry.substr(0, entry.find(':')));
    }
    const auto held = listOf(propertiesOf(certificate)[kCertificatePolicies - 1], "|");
    return wanted.empty() || std::ranges::any_of(held, [&](const std::string& oid) {
               return std::ranges::find(wanted, oid) != wanted.end();
           });
}

}  // namespace

// The user's certificate.

void Session::select(int32_t medium, int32_t selector, Text selection) {
    state_->credential.reset();
    if (medium < 0 || medium > static_cast<int32_t>(Medium::Token)) {
        fail(kUnsupported, "medium");
    }
    Wish wish{static_cast<Medium>(medium), state_->policies, {}, {}};
    if (selector == kSelectBySubject) {
        wish.subjectDn = selection;
    } else if (selector == kSelectByPassword) {
        wish.password = selection;
    } else if (selector == kSelectSilently) {
        const size_t bar = selection.find('|');
        wish.subjectDn = selection.substr(0, bar);
        wish.password = bar == Text::npos ? Text() : selection.substr(bar + 1);
    } else {
        fail(kUnsupported, "selector");
    }
    state_->credential = chooseCredential(wish);
}

const Credential& Session::credential() const {
    if (!state_->credential) {
        throw Failure(kNothingSelected);
    }
    return *state_->credential;
}

void Session::selectedInfo(int32_t item) {
    switch (item) {
        case kSelectedMedium:
            number = static_cast<int32_t>(credential().medium());
            return;
        case kSelectedPath:
            product = credential().folder();
            return;
        case kSelectedKeyManagementCertificate:
            product = toBase64(credential().certificate(Pair::KeyManagement).encoding());
            return;
        default:
            fail(kNoSuchItem);
    }
}

void Session::certificateOut(int32_t pair) {
    if (pair != static_cast<int32_t>(Pair::Signing) &&
        pair != static_cast<int32_t>(Pair::KeyManagement)) {
        fail(kNoSuchItem);
    }
    product = toBase64(credential().certificate(static_cast<Pair>(pair)).encoding());
}

void Session::checkIdentity(Text identityNumber) {
    const auto vid = kit::findVid(credential().certificate());
    product = vid && vid->matches(identityNumber, credential().identityRandom()) ? "true" : "false";
}

void Session::identityRandomOut() {
    product = toBase64(credential().identityRandom());
}

void Session::envelopedKey(int32_t pair, Text recipient) {
    if (pair != static_cast<int32_t>(Pair::Signing) &&
        pair != static_cast<int32_t>(Pair::KeyManagement)) {
        fail(kNoSuchItem);
    }
    // The key leaves only as its password-protected key file, sealed for the recipient.
    const auto keyFile = credential().keyFile(static_cast<Pair>(pair));
    product = toBase64(envelope(keyFile, certificateBytes(recipient), state_->cipher));
}

void Session::property(Text certificate, int32_t identifier) {
    if (identifier < 1 || identifier > kPropertyCount) {
        fail(kNoSuchItem);
    }
    if (state_->describedCertificate.empty() || certificate != state_->describedCertificate) {
        state_->described = propertiesOf(certificateBytes(certificate));
        state_->describedCertificate = certificate;
    }
    product = state_->described[static_cast<size_t>(identifier - 1)];
    if (identifier == kSerialNumberProperty) {
        // A serial number that does not fit is no number.
        number = product.size() <= 7 && !product.empty()
                     ? static_cast<int32_t>(std::stol(product, nullptr, 16))
                     : 0;
    }
}

void Session::validate(Text certificate) {
    const Bytes encoding = certificateBytes(certificate);
    Finding finding = validateCertificate(encoding);
    if (finding.status == 0 && !hasAcceptedPolicy(encoding, state_->policies)) {
        finding = {kUntrustedCertificate, "policy"};
    }
    product = finding.text;
    number = finding.status;
}

}  // namespace components::toolkit

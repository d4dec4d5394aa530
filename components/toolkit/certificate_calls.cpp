#include <algorithm>
#include <string>
#include <vector>

#include "components/shared/certificate_choice.h"
#include "components/shared/certificate_properties.h"
#include "components/toolkit/qm_toolkit.h"
#include "components/toolkit/session.h"
#include "components/toolkit/toolkit.h"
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

/// The properties of the certificate that the text gives: the chosen one's from their record, any
/// other's from the last that was described.
const CertificateProperties& propertiesFor(Session& s, std::string_view certificate) {
    if (s.chosen && certificate == s.chosenText) {
        if (!s.chosenProperties) {
            s.chosenProperties = propertiesOf(s.chosen->certificate());
        }
        return *s.chosenProperties;
    }
    if (s.describedCertificate.empty() || certificate != s.describedCertificate) {
        s.described = propertiesOf(certificateBytes(certificate));
        s.describedCertificate = certificate;
    }
    return s.described;
}

}  // namespace

// The user's certificate.

HResult Toolkit::SelectCertificate(int32_t medium, int32_t selector, Text selection,
                                   Status* status) {
    return step(status, [&](Session& s) {
        s.chosen.reset();
        s.chosenText.clear();
        s.chosenProperties.reset();
        if (medium < 0 || medium > static_cast<int32_t>(Medium::Token)) {
            fail(kUnsupported, "medium");
        }
        Wish wish{static_cast<Medium>(medium), s.policies, {}, {}};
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
        s.chosen = chooseCredential(wish);
        s.chosenText = toBase64(s.chosen->certificate().encoding());
    });
}

HResult Toolkit::GetSelectedCertInfo(int32_t item, Status* status) {
    return step(status, [&](Session& s) {
        switch (item) {
            case kSelectedMedium:
                s.number = static_cast<int32_t>(s.credential().medium());
                return;
            case kSelectedPath:
                s.product = s.credential().folder();
                return;
            case kSelectedKeyManagementCertificate:
                s.product = toBase64(s.credential().certificate(Pair::KeyManagement).encoding());
                return;
            default:
                fail(kNoSuchItem);
        }
    });
}

HResult Toolkit::GetCertificate(int32_t pair, int32_t /*reserved*/, Status* status) {
    return step(status, [&](Session& s) {
        if (pair != static_cast<int32_t>(Pair::Signing) &&
            pair != static_cast<int32_t>(Pair::KeyManagement)) {
            fail(kNoSuchItem);
        }
        s.product = toBase64(s.credential().certificate(static_cast<Pair>(pair)).encoding());
    });
}

HResult Toolkit::VerifyVID(Text identityNumber, Status* status) {
    return step(status, [&](Session& s) {
        const auto vid = kit::findVid(s.credential().certificate());
        s.product =
            vid && vid->matches(identityNumber, s.credential().identityRandom()) ? "true" : "false";
    });
}

HResult Toolkit::GetRandomInKey(Status* status) {
    return step(status, [&](Session& s) { s.product = toBase64(s.credential().identityRandom()); });
}

HResult Toolkit::GetEnvelopedPriKey(int32_t pair, Text recipient, Status* status) {
    return step(status, [&](Session& s) {
        if (pair != static_cast<int32_t>(Pair::Signing) &&
            pair != static_cast<int32_t>(Pair::KeyManagement)) {
            fail(kNoSuchItem);
        }
        // The key leaves only as its password-protected key file, sealed for the recipient.
        const auto keyFile = s.credential().keyFile(static_cast<Pair>(pair));
        s.product = toBase64(envelope(keyFile, certificateBytes(recipient), s.cipher));
    });
}

HResult Toolkit::GetCertificatePropertyFromID(Text certificate, int32_t identifier,
                                              Status* status) {
    return step(status, [&](Session& s) {
        if (identifier < 1 || identifier > kPropertyCount) {
            fail(kNoSuchItem);
        }
        s.product = propertiesFor(s, certificate)[static_cast<size_t>(identifier - 1)];
        if (identifier == kSerialNumberProperty) {
            // A serial number that does not fit is no number.
            s.number = s.product.size() <= 7 && !s.product.empty()
                           ? static_cast<int32_t>(std::stol(s.product, nullptr, 16))
                           : 0;
        }
    });
}

HResult Toolkit::VerifyVID2(Text certificate, Text identityNumber, Text random, Status* status) {
    return step(status, [&](Session& s) {
        const auto vid = keystead::kit::findVid(decodeCertificate(certificateBytes(certificate)));
        const auto randomBytes = platform::fromBase64(random);
        require(randomBytes.has_value(), kNotBase64);
        s.product = vid && vid->matches(identityNumber, *randomBytes) ? "true" : "false";
    });
}

// A validation that finds the certificate wanting has gone well: its status is the finding.
HResult Toolkit::CertificateValidation(Text certificate, Status* status) {
    return guardedCall([&] {
        Session& session = own();
        session.forgetProduct();
        try {
            const Bytes encoding = certificateBytes(certificate);
            Finding finding = validateCertificate(encoding);
            if (finding.status == 0 && !hasAcceptedPolicy(encoding, session.policies)) {
                finding = {kUntrustedCertificate, "policy"};
            }
            session.product = finding.text;
            session.number = finding.status;
            *status = static_cast<Status>(session.number);
        } catch (const Failure& failure) {
            session.errorMessage = session.product = failure.what();
            *status = failure.status();
        }
    });
}

}  // namespace components::toolkit

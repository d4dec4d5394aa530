// The dialogs that stay open while the manager works on what the user asked for. Their owner calls
// next() until it has its answer and closes the window by destroying it. A window first appears at
// its first next(), and takes no input between two of them. Texts are CP949.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keystead/support/npki_folders.h"
#include "platform/secret.h"

namespace keystead {

/// The first value of every `Kind` is Close, so a default action means that the user has left.
template <typename Action>
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    /// Waits for the user.
    virtual Action next() = 0;
};

struct CertSelectRequest {
    enum class SecretField { Shown, Disabled, Hidden };

    SecretField secretField = SecretField::Shown;
    bool canAccept = true;
    MediaType firstMedium = kMediaHardDisk;
};

struct CertRow {
    std::string owner;
    std::string issuer;
    std::string policy;
    std::string expiry;
    bool validNow = true;
};

struct CertSelectAction {
    enum class Kind { Close, Accept, ChangeMedium, View, Browse, ShowProgramInfo };

    Kind kind = Kind::Close;
    MediaType medium = kMediaHardDisk;
    std::optional<size_t> row = std::nullopt;
    /// The password or PIN as typed.
    platform::SecretString secret = {};
};

class CertSelectWindow : public DialogWindow<CertSelectAction> {
public:
    /// Selects the first row.
    virtual void setRows(const std::vector<CertRow>& rows) = 0;
    virtual void setSecretLabel(std::string_view label) = 0;
    /// Empties the field and puts the cursor there.
    virtual void clearSecret() = 0;
};

struct TokenDriverAction {
    enum class Kind { Close, Accept };

    Kind kind = Kind::Close;
    std::optional<size_t> line = std::nullopt;
};

using TokenDriverWindow = DialogWindow<TokenDriverAction>;

enum class CertPurpose { Signing, KeyManagement };

struct CertDetails {
    static constexpr size_t kFieldCount = 13;

    CertPurpose purpose = CertPurpose::Signing;
    bool trusted = false;
    std::string validityText;
    /// Version, serial, signature algorithm, issuer's display name, validity start and end,
    /// subject, its alternative name, public key, key usage, extended usage, CRL points, policies.
    std::array<std::string, kFieldCount> fields;
    std::string issuerDn;
    std::string policyNotice;
    bool hasPolicyAddress = false;
    /// Hexadecimal, without blanks.
    std::string rootDigest;
};

enum class CertInfoAction {
    Close,
    ShowSigning,
    ShowKeyManagement,
    OpenPolicy,
    OpenRootDigestPage,
    ShowAuthorities,
};

class CertInfoWindow : public DialogWindow<CertInfoAction> {
public:
    /// Also selects the tab of the certificate's purpose.
    virtual void setDetails(const CertDetails& details) = 0;
};

struct AuthorityRow {
    std::string subject;
    std::string issuer;
    std::string kind;
};

struct AuthorityAction {
    enum class Kind { Close, ShowIntermediates, ShowRoots, View, CheckRoot };

    Kind kind = Kind::Close;
    /// 0 when none is selected, even in an empty list.
    size_t row = 0;
};

/// Opens on the intermediate authorities.
class AuthorityWindow : public DialogWindow<AuthorityAction> {
public:
    virtual void setRows(const std::vector<AuthorityRow>& rows) = 0;
};

enum class RootDigestKind { Sha1, Sha256 };

struct RootDigestAction {
    enum class Kind { Close, Accept, OpenPage };

    Kind kind = Kind::Close;
    /// The four groups as typed, joined.
    std::string digest = {};
};

using RootDigestWindow = DialogWindow<RootDigestAction>;

enum class ProgramInfoAction { Close, OpenPage };

using ProgramInfoWindow = DialogWindow<ProgramInfoAction>;

/// Shows that a request to the authority is under way, for as long as it lives.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;

    virtual void SetMessages(std::string_view first, std::string_view second) = 0;
};

}  // namespace keystead

// The dialogs in which the user compares a root certificate's digest with the published one.
// Digests come as hexadecimal text without blanks.
#pragma once

#include <array>

#include "keystead/support/dialog_windows.h"
#include "keystead/ui/dialog.h"

namespace keystead::ui {

class CRootHashDlg final : public Dialog {
public:
    explicit CRootHashDlg(std::string_view digest);
};

class CRootInstallDlg final : public Dialog {
public:
    CRootInstallDlg(std::string_view newDigest, std::string_view oldDigest);
};

/// Four edits in a row; the cursor moves on when one is full.
class DigestEntry final : public QWidget {
public:
    static constexpr size_t kGroups = 4;

    DigestEntry(RootDigestKind kind, const std::array<int, kGroups>& ids);

    std::string text() const;

private:
    std::array<QLineEdit*, kGroups> edits_{};
};

class CRootHashInputDlg final : public ActionDialog<RootDigestAction> {
public:
    explicit CRootHashInputDlg(RootDigestKind kind);

private:
    void accept() override;

    DigestEntry* entry_;
};

class CRootHashRetryDlg final : public Dialog {
public:
    CRootHashRetryDlg(RootDigestKind kind, int failures);

    std::string answer() const { return entry_->text(); }

private:
    DigestEntry* entry_;
};

}  // namespace keystead::ui

/*
 * Carries messages, waiting windows and questions about root certificates from the work's thread
 * to dialogs on the GUI thread. Questions block the work until they are answered, while a waiting
 * window lasts as long as the object that showWait() returns. These calls must not come from the
 * GUI thread, which would then wait for itself.
 */
#include "keystead/ui/busy_window.h"
#include "keystead/ui/message_box.h"
#include "keystead/ui/qt_dialogs.h"
#include "keystead/ui/root_dialogs.h"
#include "keystead/ui/text.h"

namespace keystead::ui {
namespace {

class QtWait final : public WaitWindow {
public:
    QtWait(GuiLink& link, const std::string& text) : widget_(link, text) {}

private:
    // No calls go through it; when it ends, GuiLink::retire() hides the widget.
    Remote<CWaitDlg> widget_;
};

class QtUserInterface final : public UserInterface {
public:
    explicit QtUserInterface(GuiLink& link) : link_(link) {}

    bool showMessage(const MessageBox& box) override {
        return link_.call([&] {
            return runMessageBox(displayText(box.title), displayText(box.text), box.icon,
                                 box.buttons);
        });
    }

    std::unique_ptr<WaitWindow> showWait(const std::string& text) override {
        return std::make_unique<QtWait>(link_, text);
    }

    int confirmRootHash(const std::string& hash) override {
        return resultOf(link_.call([&] { return CRootHashDlg(hash).run(); }));
    }

    int confirmRootChange(const std::string& newHash, const std::string& oldHash) override {
        return resultOf(link_.call([&] { return CRootInstallDlg(newHash, oldHash).run(); }));
    }

private:
    // run() answers with a bool but the interface with dialog codes; whatever is not an acceptance
    // becomes kDialogCancelled.
    static int resultOf(bool accepted) { return accepted ? kDialogAccepted : kDialogCancelled; }

    GuiLink& link_;
};

}  // namespace

std::unique_ptr<UserInterface> makeQtUserInterface(GuiLink& link) {
    return std::make_unique<QtUserInterface>(link);
}

}  // namespace keystead::ui

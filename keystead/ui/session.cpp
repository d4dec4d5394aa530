#include "keystead/ui/session.h"

#include "keystead/ui/qt_dialogs.h"
#include "platform/gui_thread.h"

namespace keystead::ui {

void runWithDialogs(const std::function<void()>& work) {
    if (DialogsScope::exists()) {
        work();
        return;
    }
    platform::runOnGuiThread([&] {
        if (!platform::canShowWindows()) {
            work();
            return;
        }
        GuiLink link;
        link.serve([&] {
            const auto qtDialogs = makeQtDialogs(link);
            const auto qtUser = makeQtUserInterface(link);
            const DialogsScope dialogsInForce(*qtDialogs);
            const ScopedUserInterface userInForce(*qtUser);
            work();
        });
    });
}

}  // namespace keystead::ui

#include "keystead/ui/session.h"

#include "keystead/support/setup.h"
#include "keystead/ui/qt_dialogs.h"
#include "platform/gui_thread.h"

namespace keystead::ui {

void runWithDialogs(const std::function<void()>& work) {
    if (DialogsScope::exists()) {
        work();
        return;
    }
    // The work stays under its library's set-up on the threads that it moves to.
    LibrarySetup& library = librarySetup();
    if (platform::lendsGuiTurnWhileHandedOver() && platform::canShowWindows()) {
        // Its thread holds the GUI thread's turn, and the GUI thread serves its windows from its
        // own event loop: between them it holds nothing for the work, which may lend the turn.
        GuiLink link(library);
        const auto qtDialogs = makeQtDialogs(link);
        const auto qtUser = makeQtUserInterface(link);
        const DialogsScope dialogsInForce(*qtDialogs);
        const ScopedUserInterface userInForce(*qtUser);
        work();
        return;
    }
    platform::runOnGuiThread([&] {
        const ForLibrary onGuiThread(library);
        if (!platform::canShowWindows()) {
            work();
            return;
        }
        GuiLink link;
        link.serve([&] {
            const ForLibrary onWorker(library);
            const auto qtDialogs = makeQtDialogs(link);
            const auto qtUser = makeQtUserInterface(link);
            const DialogsScope dialogsInForce(*qtDialogs);
            const ScopedUserInterface userInForce(*qtUser);
            work();
        });
    });
}

}  // namespace keystead::ui

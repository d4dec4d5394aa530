// Carries calls from the thread of an operation to the GUI thread, which waits for them in serve().
#pragma once

#include <QObject>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "keystead/support/setup.h"

namespace keystead::ui {

/// Made on the GUI thread, for serve(); or on the thread of work that holds the GUI thread's turn
/// itself (platform::runInGuiTurn), for that work: the GUI thread then serves the calls from its
/// own event loop and holds nothing for the work between them, under the library set-up given.
class GuiLink {
public:
    GuiLink();
    explicit GuiLink(LibrarySetup& workOnItsOwnThread);
    /// Made for work on its own thread: once the GUI thread has served what the work left, so that
    /// the windows that it is done with are hidden and wiped.
    ~GuiLink();
    GuiLink(const GuiLink&) = delete;
    GuiLink& operator=(const GuiLink&) = delete;

    /// Runs `work` on another thread and handles events until it has ended.
    void serve(const std::function<void()>& work);

    /// From within that work: runs `step` on the GUI thread and gives its result or exception.
    template <typename Step>
    std::invoke_result_t<Step> call(Step step) {
        std::packaged_task<std::invoke_result_t<Step>()> task(std::move(step));
        const auto run = [&task, library = library_] {
            std::optional<ForLibrary> forWork;
            if (library != nullptr) {
                forWork.emplace(*library);
            }
            task();
        };
        QMetaObject::invokeMethod(receiver_, run, Qt::BlockingQueuedConnection);
        return task.get_future().get();
    }

    /// From within that work: has `step` run on the GUI thread without waiting for it.
    void post(std::function<void()> step) {
        QMetaObject::invokeMethod(
            receiver_,
            [step = std::move(step), library = library_] {
                std::optional<ForLibrary> forWork;
                if (library != nullptr) {
                    forWork.emplace(*library);
                }
                step();
            },
            Qt::QueuedConnection);
    }

    /// On the GUI thread: hides a window that its operation is done with for good, and wipes what
    /// was typed into its secret edits. It is destroyed after the operation's caller has the
    /// answer (platform::afterAnswer), since freeing a dialog's controls takes longer than
    /// anything that the user waits for once it has gone.
    void retire(std::unique_ptr<QObject> window);

private:
    QObject* receiver_;
    LibrarySetup* library_ = nullptr;  // For work on its own thread.
    std::vector<std::unique_ptr<QObject>> retired_;
};

/// Owns a widget on behalf of an operation's thread.
template <typename Widget>
class Remote {
public:
    template <typename... Arguments>
    explicit Remote(GuiLink& link, const Arguments&... arguments)
        : link_(link), widget_(link.call([&] { return std::make_unique<Widget>(arguments...); })) {}

    /// Without waiting: the GUI thread hides the widget before it serves anything else.
    ~Remote() {
        link_.post([&link = link_, widget = widget_.release()] {
            link.retire(std::unique_ptr<QObject>(widget));
        });
    }

    template <typename Method, typename... Arguments>
    auto call(Method method, const Arguments&... arguments) {
        return link_.call([&] { return std::invoke(method, *widget_, arguments...); });
    }

private:
    GuiLink& link_;
    std::unique_ptr<Widget> widget_;
};

}  // namespace keystead::ui

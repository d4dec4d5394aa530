// Carries calls from the thread of an operation to the GUI thread, which waits for them in serve().
#pragma once

#include <QObject>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace keystead::ui {

/// Made on the GUI thread.
class GuiLink {
public:
    /// Runs `work` on another thread and handles events until it has ended.
    void serve(const std::function<void()>& work);

    /// From within that work: runs `step` on the GUI thread and gives its result or exception.
    template <typename Step>
    std::invoke_result_t<Step> call(Step step) {
        std::packaged_task<std::invoke_result_t<Step>()> task(std::move(step));
        const auto run = [&task] { task(); };
        QMetaObject::invokeMethod(&receiver_, run, Qt::BlockingQueuedConnection);
        return task.get_future().get();
    }

private:
    QObject receiver_;
};

/// Owns a widget on behalf of an operation's thread.
template <typename Widget>
class Remote {
public:
    template <typename... Arguments>
    explicit Remote(GuiLink& link, const Arguments&... arguments)
        : link_(link), widget_(link.call([&] { return std::make_unique<Widget>(arguments...); })) {}

    ~Remote() {
        link_.call([this] { widget_.reset(); });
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

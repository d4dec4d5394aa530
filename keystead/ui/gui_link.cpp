#include "keystead/ui/gui_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <chrono>
#include <thread>

#include "platform/gui_thread.h"
#include "platform/page_site.h"

namespace keystead::ui {

void GuiLink::serve(const std::function<void()>& work) {
    QEventLoop loop;
    bool ended = false;
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    std::packaged_task<void()> task(work);
    // The work is done for the page that the GUI thread serves.
    std::thread worker([&task, &end, this, site = platform::pageSite()] {
        const platform::ForPageSite forPage(site);
        task();
        QMetaObject::invokeMethod(&receiver_, end, Qt::QueuedConnection);
    });
    loop.exec();
    // An application that quits ends every loop, but work on keys must run to its end.
    while (!ended) {
        QCoreApplication::sendPostedEvents(&receiver_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    auto retired = std::make_shared<std::vector<std::unique_ptr<QObject>>>(std::move(retired_));
    platform::afterAnswer([retired] { retired->clear(); });
    task.get_future().get();
}

void GuiLink::retire(std::unique_ptr<QObject> window) {
    if (auto* widget = qobject_cast<QWidget*>(window.get())) {
        widget->hide();
    }
    retired_.push_back(std::move(window));
}

}  // namespace keystead::ui

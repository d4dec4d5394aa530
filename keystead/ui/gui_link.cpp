#include "keystead/ui/gui_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QWidget>
#include <chrono>
#include <thread>

#include "keystead/ui/busy_window.h"
#include "keystead/ui/controls.h"
#include "platform/gui_thread.h"
#include "platform/page_site.h"

namespace keystead::ui {

GuiLink::GuiLink() : receiver_(new QObject) {}

GuiLink::GuiLink(LibrarySetup& workOnItsOwnThread)
    : receiver_(new QObject), library_(&workOnItsOwnThread) {
    receiver_->moveToThread(QCoreApplication::instance()->thread());
}

GuiLink::~GuiLink() {
    if (library_ == nullptr) {
        delete receiver_;
        return;
    }
    // Steps run in the order in which they were sent, so this one comes after every window's
    // retirement; the windows are freed once the work's caller has gone on.
    call([this] {
        auto retired = std::make_shared<std::vector<std::unique_ptr<QObject>>>(std::move(retired_));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [retired] { retired->clear(); }, Qt::QueuedConnection);
    });
    receiver_->deleteLater();
}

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
        QMetaObject::invokeMethod(receiver_, end, Qt::QueuedConnection);
    });
    loop.exec();
    // An application that quits ends every loop, but work on keys must run to its end.
    while (!ended) {
        QCoreApplication::sendPostedEvents(receiver_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    auto retired = std::make_shared<std::vector<std::unique_ptr<QObject>>>(std::move(retired_));
    platform::afterAnswer([retired] { retired->clear(); });
    task.get_future().get();
}

void GuiLink::retire(std::unique_ptr<QObject> window) {
    // What a window would do only when destroyed is done now: it must not come back, and what
    // the user typed into it must not stay behind for the rest of the operation.
    if (auto* busy = dynamic_cast<BusyWindow*>(window.get())) {
        busy->putAway();
    } else if (auto* widget = qobject_cast<QWidget*>(window.get())) {
        widget->hide();
    }
    // The edits have no meta-object of their own, so Qt cannot tell them from other line edits.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (auto* secret = dynamic_cast<SecretEdit*>(edit)) {
            secret->wipe();
        }
    }
    retired_.push_back(std::move(window));
}

}  // namespace keystead::ui

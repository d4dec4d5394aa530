// Shows and hides windows that draw every few milliseconds, so that the compositor's answer to a
// frame is on its way each time one goes off the screen:
//
//   hide_while_framing ROUNDS
//
// Qt's thread for frame events is held for a moment before it lets go of a frame's callback, as a
// loaded machine holds it now and then, so that the GUI thread, hiding the window, meets it there.
// Every other round destroys a window that is still on the screen instead of hiding it. Exits 0
// once every round has passed, 77 where Qt does not run on Wayland.
#include <dlfcn.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/gui_thread.h"

namespace {

constexpr std::chrono::milliseconds kFrameThreadHeld(30);
constexpr int kShownMilliseconds = 150;
constexpr int kSkipped = 77;

bool onMainThread() {
    return gettid() == getpid();
}

class Drawing final : public QWidget {
public:
    Drawing() {
        setFixedSize(240, 160);
        connect(&tick_, &QTimer::timeout, this, [this] {
            ++frame_;
            update();
        });
        tick_.start(4);
    }

private:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv(frame_ * 7 % 360, 160, 220));
    }

    QTimer tick_;
    int frame_ = 0;
};

void showFor(QWidget& window, int milliseconds) {
    window.show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace

// Stands in for libwayland's, which it calls; Qt's Wayland library, loaded later, finds this one.
extern "C" __attribute__((visibility("default"))) void wl_proxy_destroy(wl_proxy* proxy) {
    static const auto destroy =
        reinterpret_cast<void (*)(wl_proxy*)>(dlsym(RTLD_NEXT, "wl_proxy_destroy"));
    if (!onMainThread() && std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0) {
        std::this_thread::sleep_for(kFrameThreadHeld);
    }
    destroy(proxy);
}

int main(int count, char** arguments) {
    const int rounds = count > 1 ? std::atoi(arguments[1]) : 10;
    const auto application = platform::createApplication();
    if (QGuiApplication::platformName() != "wayland") {
        std::printf("Qt runs on %s, not on Wayland\n", qPrintable(QGuiApplication::platformName()));
        return kSkipped;
    }
    for (int round = 0; round < rounds; ++round) {
        auto window = std::make_unique<Drawing>();
        showFor(*window, kShownMilliseconds);
        if (round % 2 == 0) {
            window->hide();
            QCoreApplication::processEvents();
        }
        window.reset();
        QCoreApplication::processEvents();
    }
    std::printf("%d windows went off the screen while drawing\n", rounds);
    return 0;
}

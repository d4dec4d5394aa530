/*
 * Puts up small frameless windows with a turning ring and one or two lines of text once a wait has
 * outlasted a delay. Each window starts its own timer and enters itself in a shared list; a hiding
 * guard walks that list to take the windows off the screen, and the last guard to go starts their
 * timers anew. The list and the guard count are plain globals without a lock, so create, change
 * and destroy these objects on the GUI thread.
 */
#include "keystead/ui/busy_window.h"

#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>
#include <chrono>
#include <vector>

#include "keystead/ui/controls.h"
#include "keystead/ui/text.h"
#include "platform/gui_thread.h"

namespace keystead::ui {
namespace {

constexpr int kWaitId = 9083;
constexpr int kProgressId = 9049;
constexpr int kFirstLineId = 9020;
constexpr int kSecondLineId = 9067;
constexpr std::chrono::milliseconds kDelay(250);

std::vector<BusyWindow*> existing;
int hiders = 0;

class Spinner final : public QWidget {
public:
    Spinner() {
        setFixedSize(32, 32);
        // Qt measures arcs counter-clockwise, so falling from 5760 to 0 turns the arc clockwise,
        // one round a second.
        angle_.setStartValue(kFullCircle);
        angle_.setEndValue(0);
        angle_.setDuration(1000);
        angle_.setLoopCount(-1);
        connect(&angle_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

private:
    // Qt counts sixteenths of a degree.
    static constexpr int kFullCircle = 360 * 16;

    void showEvent(QShowEvent*) override { angle_.start(); }
    void hideEvent(QHideEvent*) override { angle_.stop(); }

    void paintEvent(QPaintEvent*) override {
        const QRect ring = rect().adjusted(3, 3, -3, -3);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xd9e5fc), 3));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QColor(0x2456c4), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring, angle_.currentValue().toInt(), kFullCircle / 4);
    }

    QVariantAnimation angle_;
};

}  // namespace

BusyWindow::BusyWindow(int id)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      first_(caption({}, role::kStrong, kFirstLineId)),
      second_(caption({}, role::kNote, kSecondLineId)) {
    named(this, id, role::kBusy);
    applyTheme(*this);
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    lines->addWidget(first_);
    lines->addWidget(second_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 24, 32, 24);
    row->setSpacing(18);
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addWidget(new Spinner);
    row->addLayout(lines);

    delay_.setSingleShot(true);
    // The check comes at the timeout, not at construction. The timer fires once, so a window that
    // may not be shown then stays hidden unless a guard starts the timer again.
    connect(&delay_, &QTimer::timeout, this, [this] {
        if (platform::canShowWindows()) {
            centre();
            show();
        }
    });
    delay_.start(kDelay);
    existing.push_back(this);
}

BusyWindow::~BusyWindow() {
    std::erase(existing, this);
}

void BusyWindow::putAway() {
    std::erase(existing, this);
    delay_.stop();
    hide();
}

void BusyWindow::setLines(std::string_view first, std::string_view second) {
    first_->setText(displayText(first));
    second_->setText(displayText(second));
    second_->setVisible(!second.empty());
    centre();
}

void BusyWindow::centre() {
    // Style and layout must be settled first: until then rect() can still have the size for the
    // old text, and the window would land off centre.
    ensurePolished();
    layout()->activate();
    move(screen()->availableGeometry().center() - rect().center());
}

CWaitDlg::CWaitDlg(std::string_view text) : BusyWindow(kWaitId) {
    SetMessage(text);
}

CRequestProgressDlg::CRequestProgressDlg(std::string_view first, std::string_view second)
    : BusyWindow(kProgressId) {
    SetMessages(first, second);
}

BusyWindowsHidden::BusyWindowsHidden() {
    ++hiders;
    for (BusyWindow* window : existing) {
        window->delay_.stop();
        window->hide();
    }
}

BusyWindowsHidden::~BusyWindowsHidden() {
    if (--hiders == 0) {
        for (BusyWindow* window : existing) {
            // Runs with the interval of the first start, so a window returns 250 ms after the last
            // guard has gone, not at once.
            window->delay_.start();
        }
    }
}

}  // namespace keystead::ui

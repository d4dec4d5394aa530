#include "controls/installer/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/code_page.h"
#include "platform/gui_thread.h"

namespace controls {
namespace {

using namespace std::chrono_literals;

class LoginDialog final : public QDialog {
public:
    explicit LoginDialog(const QString& asker) {
        setObjectName("login");
        setWindowTitle("Sign in");
        setWindowFlag(Qt::WindowStaysOnTopHint);
        auto* explanation = new QLabel(asker + " asks for a user name and password.");
        explanation->setTextFormat(Qt::PlainText);
        user_->setObjectName("user");
        password_->setObjectName("password");
        password_->setEchoMode(QLineEdit::Password);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* form = new QFormLayout(this);
        form->addRow(explanation);
        form->addRow("&User name:", user_);
        form->addRow("&Password:", password_);
        form->addRow(buttons);
    }

    Login login() const {
        QByteArray password = password_->text().toUtf8();
        Login entered{user_->text().toStdString(), password.constData()};
        platform::wipe(password.data(), password.size());
        return entered;
    }

private:
    QLineEdit* user_ = new QLineEdit;
    QLineEdit* password_ = new QLineEdit;
};

/// Closes by itself, accepted, when the download is complete. After a failure it stays open, so
/// that the user sees where the download stopped.
class CDownloadDlg final : public QDialog {
public:
    explicit CDownloadDlg(Download& download) : download_(download) {
        setObjectName("103");
        setWindowTitle("Downloading ...");
        setWindowFlag(Qt::WindowStaysOnTopHint);
        layOut();
        startTimer(50ms);
        startWorker();
    }

private:
    static constexpr int kBarSteps = 1000;

    void layOut() {
        auto* icon = new QLabel;
        icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32));
        bar_->setObjectName("201");
        bar_->setRange(0, kBarSteps);
        bar_->setTextVisible(false);
        bar_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        percentage_->setObjectName("202");
        percentage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        percentage_->setMinimumWidth(fontMetrics().horizontalAdvance("100.0 %"));

        auto* frame = new QGroupBox;
        auto* outer = new QVBoxLayout(this);
        outer->setSizeConstraint(QLayout::SetFixedSize);
        outer->addWidget(frame);
        auto* grid = new QGridLayout(frame);
        grid->setColumnStretch(1, 1);
        grid->addWidget(icon, 0, 0, 2, 1);
        grid->addWidget(new QLabel("Security program downloading ..."), 0, 1, 1, 2);
        grid->addWidget(new QLabel("Please wait .."), 1, 1, 1, 2);
        grid->addWidget(bar_, 2, 0, 1, 2);
        grid->addWidget(percentage_, 2, 2);
    }

    void startWorker() {
        worker_ = std::jthread([this](const std::stop_token& stop) {
            const auto result = download_.run([&](int64_t done, int64_t total) {
                done_ = done;
                total_ = total;
                return !stop.stop_requested();
            });
            QMetaObject::invokeMethod(
                this, [this, result] { onEnded(result); }, Qt::QueuedConnection);
        });
    }

    void onEnded(DownloadResult result) {
        if (!isVisible()) {
            return;
        }
        if (result == DownloadResult::Complete) {
            accept();
        } else if (askForLogin(download_)) {
            startWorker();
        }
    }

    void timerEvent(QTimerEvent*) override {
        const int64_t total = total_;
        const int64_t done = done_;
        if (total > 0) {
            // Divided in this order, so that the text rounds the way it always has.
            const double percent =
                done > 0 ? 100 / (static_cast<double>(total) / static_cast<double>(done)) : 0;
            bar_->setValue(static_cast<int>(percent * kBarSteps / 100));
            percentage_->setText(QString::asprintf("%.1f %%", percent));
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            reject();
        } else {
            QDialog::keyPressEvent(event);
        }
    }

    Download& download_;
    QProgressBar* bar_ = new QProgressBar;
    QLabel* percentage_ = new QLabel("%");
    std::atomic<int64_t> done_ = 0;
    std::atomic<int64_t> total_ = 0;
    /// Last, so that it is stopped and joined before anything that it uses is destroyed.
    std::jthread worker_;
};

}  // namespace

bool askForLogin(Download& download) {
    std::optional<Login>* login = download.missingLogin();
    bool given = false;
    if (login) {
        platform::runOnGuiThread([&] {
            if (!platform::canShowWindows()) {
                return;
            }
            const auto host = QString::fromStdString(platform::toUtf8(download.server.host));
            LoginDialog dialog(login == &download.proxyLogin ? "The proxy" : host);
            given = dialog.exec() == QDialog::Accepted;
            if (given) {
                *login = dialog.login();
                download.trace("Call InternetErrorDlg(). Force Retry.");
            }
        });
    }
    return given;
}

bool downloadWithDialog(Download& download) {
    bool complete = false;
    platform::runOnGuiThread([&] {
        if (platform::canShowWindows()) {
            complete = CDownloadDlg(download).exec() == QDialog::Accepted;
        } else {
            download.trace("No display: the download counts as cancelled.");
        }
    });
    return complete;
}

}  // namespace controls

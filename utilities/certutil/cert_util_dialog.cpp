#include "utilities/certutil/cert_util_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iostream>
#include <string>

#include "common/processes.h"
#include "platform/gui_thread.h"
#include "utilities/x_windows/process_windows.h"

namespace certutil {
namespace {

struct Texts {
    const char* caption;
    const char* line1;
    const char* line2;
    const char* forceQuit;
    const char* refresh;
    const char* ignore;
    const char* fileColumn;
    const char* titleColumn;
    const char* noProfile;
    const char* notWritten;
    const char* restart;
    const char* leftOut;
    const char* listName;
};

constexpr Texts kEnglish{
    "Searching Mozilla browsers which are running.",
    "Please quit all running browsers and restart them.",
    "Then the plugin would work properly.",
    "Force Quit",
    "Refresh",
    "Ignore",
    "Filename",
    "Window title",
    "The agent's root certificate is now trusted by the system and by Chromium (~/.pki/nssdb). "
    "No Firefox profile was found: for Firefox to trust the agent too, start Firefox once, then "
    "run this program again.",
    "The root certificate could not be added to these Firefox profiles:",
    "Firefox was running while the root certificate was added. Restart Firefox so that it trusts "
    "the agent.",
    "Firefox was left out: its profiles do not trust the agent yet.",
    "Running browsers"};
constexpr Texts kKorean{
    "실행중인 모질라 브라우저 검색",
    "멀티브라우저에서 정상적인 서비스를 이용하기 위해서는",
    "설치전 아래 프로그램을 종료 해야합니다.",
    "강제종료",
    "새로고침",
    "무시 하기",
    "파일 이름",
    "창 제목",
    "이제 시스템과 Chromium(~/.pki/nssdb)이 에이전트의 루트 인증서를 신뢰합니다. Firefox 프로필은 "
    "찾지 못했습니다: Firefox도 에이전트를 신뢰하게 하려면 Firefox를 한 번 실행한 뒤 이 "
    "프로그램을 다시 실행하십시오.",
    "다음 Firefox 프로필에 루트 인증서를 추가하지 못했습니다:",
    "루트 인증서를 추가하는 동안 Firefox가 실행 중이었습니다. Firefox를 다시 시작해야 에이전트를 "
    "신뢰합니다.",
    "Firefox 단계를 건너뛰었습니다: Firefox 프로필은 아직 에이전트를 신뢰하지 않습니다.",
    "실행중인 브라우저"};

const Texts& texts() {
    return QLocale::system().language() == QLocale::Korean ? kKorean : kEnglish;
}

/// Room beside the caption for the title bar's icon and buttons.
constexpr int kTitleBarButtons = 160;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

bool isKoreanSystem() {
    return &texts() == &kKorean;
}

QPushButton* addButton(QHBoxLayout& row, const char* text, const char* id) {
    auto* button = new QPushButton(utf8(text));
    button->setObjectName(id);
    button->setAutoDefault(false);
    row.addWidget(button);
    return button;
}

}  // namespace

CQMCertUtilDlg::CQMCertUtilDlg(std::vector<CACertEntry> entries, Options options,
                               ProfileOwner owner)
    : m_certEntries(std::move(entries)), options_(options), owner_(std::move(owner)) {}

bool CQMCertUtilDlg::OnInitDialog() {
    for (const CACertEntry& entry : m_certEntries) {
        InstallCACertToRootStore(entry);
        InstallCACertToUserDatabase(entry, owner_);
    }
    m_browsers.Refresh();
    if (m_browsers.pids().empty() || options_.quick) {
        writeFirefox(!m_browsers.pids().empty());
        if (options_.silent) {
            OnBnClickedFource();
        }
        return false;
    }
    if (!options_.force && IsInstallCACertInFFF(m_certEntries, owner_)) {
        firefox_ = {allProfiles(owner_).size(), {}};
        inFirefox_ = true;
        if (options_.silent) {
            OnBnClickedFource();
        }
        return false;
    }
    if (options_.silent) {
        OnBnClickedFource();
        return false;
    }
    if (!platform::canShowWindows()) {
        return true;  // A widget without a display would end the program; the caller tells why.
    }
    buildWindow();
    FillBrowserList();
    return true;
}

void CQMCertUtilDlg::exec() {
    if (window_) {
        window_->exec();
    }
}

void CQMCertUtilDlg::writeFirefox(bool whileRunning) {
    firefox_ = InsertFirefoxCert(m_certEntries, owner_);
    inFirefox_ = true;
    writtenWhileRunning_ = whileRunning;
}

int CQMCertUtilDlg::finish() const {
    const Texts& text = texts();
    if (!inFirefox_) {
        std::cerr << text.leftOut << '\n';
        return kFirefoxNotWritten;
    }
    std::string message;
    int code = kInstalled;
    if (firefox_.profiles == 0) {
        message = text.noProfile;
        code = kNoFirefoxProfile;
    } else if (!firefox_.failed.empty()) {
        message = text.notWritten;
        for (const platform::Path& folder : firefox_.failed) {
            message += "\n" + folder.string();
        }
        code = kFirefoxNotWritten;
    } else if (writtenWhileRunning_) {
        message = text.restart;
    }
    if (!message.empty()) {
        std::cerr << message << '\n';
        if (!options_.silent && platform::canShowWindows()) {
            // Only a profile that could not be written is a failure; the rest say what to do.
            const QString shown = QString::fromStdString(message);
            if (code == kFirefoxNotWritten) {
                QMessageBox::warning(nullptr, QApplication::applicationName(), shown);
            } else {
                QMessageBox::information(nullptr, QApplication::applicationName(), shown);
            }
        }
    }
    return code;
}

void CQMCertUtilDlg::buildWindow() {
    const Texts& texts = certutil::texts();
    window_ = std::make_unique<QDialog>();
    window_->setObjectName("129");
    window_->setWindowTitle(utf8(texts.caption));
    // Wide enough that a window manager's title bar shows the whole caption.
    window_->setMinimumWidth(window_->fontMetrics().horizontalAdvance(window_->windowTitle()) +
                             kTitleBarButtons);
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(new QLabel(utf8(texts.line1)));
    layout->addWidget(new QLabel(utf8(texts.line2)));
    m_list = new QTreeWidget;
    m_list->setObjectName("1004");
    m_list->setAccessibleName(utf8(texts.listName));
    m_list->setHeaderLabels({utf8(texts.fileColumn), utf8(texts.titleColumn)});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionsClickable(false);
    m_list->setColumnWidth(0, 100);
    m_list->setMinimumWidth(380);
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    QObject::connect(addButton(*row, texts.forceQuit, "1005"), &QPushButton::clicked, window_.get(),
                     [this] { OnBnClickedFource(); });
    QObject::connect(addButton(*row, texts.refresh, "1001"), &QPushButton::clicked, window_.get(),
                     [this] { OnBnClickedRefresh(); });
    QObject::connect(addButton(*row, texts.ignore, "1002"), &QPushButton::clicked, window_.get(),
                     [this] { OnBnClickedIgnore(); });
    layout->addLayout(row);
}

void CQMCertUtilDlg::FillBrowserList() {
    m_list->clear();
    // Rows with a window title go to the top, so they end up in reverse order before the others.
    for (const Util::Process::Id id : m_browsers.browsers()) {
        const std::string path = Util::Process::GetImagePath(id);
        const QString name = QString::fromStdString(path.substr(path.find_last_of('/') + 1));
        const QString title = QString::fromStdString(Util::Process::GetMainWindowTitle(id));
        auto* row = new QTreeWidgetItem({name, title});
        row->setIcon(0, QIcon::fromTheme(name));
        m_list->insertTopLevelItem(title.isEmpty() ? m_list->topLevelItemCount() : 0, row);
    }
}

void CQMCertUtilDlg::OnBnClickedFource() {
    if (m_list != nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    const auto closed = closeBrowsers(m_browsers);
    writeFirefox(false);
    if (!options_.noexec) {
        ExecuteTerminatedProcess(closed);
    }
    if (m_list != nullptr) {
        QApplication::restoreOverrideCursor();
        window_->accept();
    }
}

void CQMCertUtilDlg::OnBnClickedRefresh() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_browsers.Refresh();
    if (m_browsers.pids().empty()) {
        writeFirefox(false);
        window_->accept();
    } else {
        FillBrowserList();
    }
    QApplication::restoreOverrideCursor();
}

void CQMCertUtilDlg::OnBnClickedIgnore() {
    const QString caption = QApplication::applicationName();
    if (isKoreanSystem()) {
        const auto answer = QMessageBox::warning(
            window_.get(), caption,
            utf8("설치전 사용중인 모든 브라우저를 종료해야 정상적으로 동작합니다.\n종료하지 않고 "
                 "계속 설치 하시겠습니까?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            window_->accept();
        }
        return;
    }
    QMessageBox::warning(window_.get(), caption,
                         utf8("You should quit these programs when you want to use it properly."));
    window_->accept();
}

}  // namespace certutil

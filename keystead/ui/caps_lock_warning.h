#pragma once

#include <QLabel>
#include <QLineEdit>

namespace keystead::ui {

/// A tip beneath a password edit while Caps Lock is on, from one second after its dialog has
/// appeared. It belongs to the window that the edit is in.
class CapsLockWarning final : public QLabel {
public:
    explicit CapsLockWarning(QLineEdit& anchor);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void askKeyboard();
    void refresh();

    QLineEdit& anchor_;
    bool armed_ = false;
    bool locked_ = false;
};

}  // namespace keystead::ui

#pragma once

#include <memory>
#include <string>

// What the storage classes show to the user and ask, without a window system. Texts are CP949.
namespace keystead {

enum class MessageIcon { None, Information, Warning, Question, Error };
enum class MessageButtons { Ok, YesNo, YesNoDefaultNo };

/// Shown task-modal and topmost, without an owner window.
struct MessageBox {
    std::string title;
    std::string text;
    MessageIcon icon = MessageIcon::Warning;
    MessageButtons buttons = MessageButtons::Ok;
};

/// A modeless window with one line of text, open while the object lives.
class WaitWindow {
public:
    virtual ~WaitWindow() = default;
};

/// Results of the modal dialogs.
constexpr int kDialogAccepted = 1;
constexpr int kDialogCancelled = 2;

class UserInterface {
public:
    virtual ~UserInterface() = default;

    /// True when the user chose OK or Yes.
    virtual bool showMessage(const MessageBox& box) = 0;
    [[nodiscard]] virtual std::unique_ptr<WaitWindow> showWait(const std::string& text) = 0;

    /// Dialog 4000. The hash is plain hexadecimal; the dialog groups it.
    virtual int confirmRootHash(const std::string& hash) = 0;
    /// Dialog 9023.
    virtual int confirmRootChange(const std::string& newHash, const std::string& oldHash) = 0;

    void warn(const std::string& title, const std::string& text) { showMessage({title, text}); }
    bool ask(const std::string& title, const std::string& text) {
        return showMessage({title, text, MessageIcon::Question, MessageButtons::YesNo});
    }
    bool askDefaultNo(const std::string& title, const std::string& text) {
        return showMessage({title, text, MessageIcon::Question, MessageButtons::YesNoDefaultNo});
    }
    void inform(const std::string& title, const std::string& text) {
        showMessage({title, text, MessageIcon::Information});
    }
};

/// The interface in use. While none is installed, messages go to the client log and every
/// question counts as cancelled.
UserInterface& userInterface();

/// Installs an interface, which it borrows, for this thread while it lives.
class ScopedUserInterface {
public:
    explicit ScopedUserInterface(UserInterface& installed);
    ~ScopedUserInterface();
    ScopedUserInterface(const ScopedUserInterface&) = delete;
    ScopedUserInterface& operator=(const ScopedUserInterface&) = delete;

private:
    UserInterface* previous_;
};

}  // namespace keystead

#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "keystead/support/user_interface.h"
#include "platform/code_page.h"

namespace test {

/// The user while it lives: gives the prepared answers in turn, then declines, and keeps what was
/// shown, in UTF-8.
class ScriptedUser : public keystead::UserInterface {
public:
    std::deque<bool> answers;  ///< For questions and root dialogs; an OK box takes none.
    /// Called with the text of each question before it is answered, for what happens meanwhile.
    std::function<void(const std::string&)> onQuestion;

    std::vector<keystead::MessageBox> messages;
    std::vector<std::string> waitTexts;
    std::vector<std::vector<std::string>> rootDialogs;  ///< The one or two hashes of each.

    bool showMessage(const keystead::MessageBox& box) override {
        messages.push_back(
            {platform::toUtf8(box.title), platform::toUtf8(box.text), box.icon, box.buttons});
        if (box.buttons == keystead::MessageButtons::Ok) {
            return true;
        }
        if (onQuestion) {
            onQuestion(messages.back().text);
        }
        return nextAnswer();
    }
    std::unique_ptr<keystead::WaitWindow> showWait(const std::string& text) override {
        waitTexts.push_back(platform::toUtf8(text));
        return std::make_unique<keystead::WaitWindow>();
    }
    int confirmRootHash(const std::string& hash) override { return confirm({hash}); }
    int confirmRootChange(const std::string& newHash, const std::string& oldHash) override {
        return confirm({newHash, oldHash});
    }

private:
    bool nextAnswer() {
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int confirm(std::vector<std::string> hashes) {
        rootDialogs.push_back(std::move(hashes));
        return nextAnswer() ? keystead::kDialogAccepted : keystead::kDialogCancelled;
    }

    keystead::ScopedUserInterface installed_{*this};
};

}  // namespace test

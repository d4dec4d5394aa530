/*
 * Holds one borrowed interface pointer per thread and falls back to a shared object that logs
 * messages and declines questions while the pointer is null. Scopes swap that pointer and restore
 * it, so they must end on the thread that began them, the innermost first.
 */
#include "keystead/support/user_interface.h"

#include <utility>

#include "keystead/support/client_log.h"

namespace keystead {
namespace {

class AbsentUser : public UserInterface {
public:
    bool showMessage(const MessageBox& box) override {
        WriteClientLogPair(box.title, box.text);
        return false;
    }
    // Callers must cope with null here, as there is no window to own.
    std::unique_ptr<WaitWindow> showWait(const std::string&) override { return nullptr; }
    int confirmRootHash(const std::string& hash) override {
        WriteClientLogPair("Root certificate not confirmed", hash);
        return kDialogCancelled;
    }
    int confirmRootChange(const std::string& newHash, const std::string&) override {
        return confirmRootHash(newHash);
    }
};

thread_local UserInterface* current = nullptr;

}  // namespace

UserInterface& userInterface() {
    static AbsentUser absent;
    return current != nullptr ? *current : absent;
}

ScopedUserInterface::ScopedUserInterface(UserInterface& installed)
    : previous_(std::exchange(current, &installed)) {}

ScopedUserInterface::~ScopedUserInterface() {
    current = previous_;
}

}  // namespace keystead

#pragma once

#include <gmock/gmock.h>

#include <optional>

#include "keystead/support/dialogs.h"
#include "keystead/support/user_interface.h"
#include "keystead/ui/session.h"
#include "platform/code_page.h"
#include "tests/support/screen_user.h"

namespace test {

class DialogTest : public testing::Test {
protected:
    /// What one method of the real dialogs gives after the user's steps.
    template <typename Method, typename... Arguments>
    auto answerOf(Method method, const Arguments&... arguments) {
        std::invoke_result_t<Method, keystead::Dialogs&, const Arguments&...> answer;
        keystead::ui::runWithDialogs([&] { answer = (keystead::dialogs().*method)(arguments...); });
        return answer;
    }

    ScreenUser user;
};

}  // namespace test

#include "droptarget/login/target_login_policy.h"

#include "core/login/login_password.h"

namespace kestrum::target {

ui::LoginPolicy TargetLoginPolicy(std::shared_ptr<int> loginTries) {
    // Kestrum's texts and messages, on the drop target's templates and control ids.
    ui::LoginPolicy policy = ui::KestrumLoginPolicy();
    policy.first = {
        .templateId = 139, .captionString = 205, .boldPrompt = {1000, 206}, .prompt = {1008, 283}, .editId = 1001};
    policy.lastTry = {.templateId = 140,
                      .captionString = 205,
                      .warningFrame = {1005, 207},
                      .warningLine1 = {1002, 208},
                      .warningLine2 = {1003, 209},
                      .prompt = {1000, 290},
                      .editId = 1001};
    policy.reset = {.templateId = 141,
                    .captionString = kTargetPasswordCaptionString,
                    .newPrompt = {1006, 211},
                    .newEditId = 1001,
                    .repeatPrompt = {1004, 212},
                    .repeatEditId = 1007,
                    .setString = 219};
    policy.wipeClearsGroupTable = false;
    // The drop target is the holder of the password: it writes `pw` itself, whatever windows exist.
    policy.writePassword = [](std::u16string_view password) { return core::WriteLoginPassword(password); };
    policy.loginTries = std::move(loginTries);
    return policy;
}

} // namespace kestrum::target

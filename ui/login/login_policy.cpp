/*
 * Fills Kestrum's LoginPolicy with its template, control and string ids, and gives it a
 * writePassword that goes through StoreNewLoginPassword. StoreNewLoginPassword either writes the
 * login password directly or leaves it for the target window to commit. It reports
 * kNewPasswordInForce or kNewPasswordNotInForce, which the reset dialog compares against
 * core::kPasswordWritten.
 */
#include "ui/login/login_policy.h"

#include "core/login/login_password.h"
#include "core/login/password_text.h"
#include "ui/login/login_strings.h"
#include "ui/login/target_window_link.h"

namespace kestrum::ui {

LoginPolicy KestrumLoginPolicy(TargetWindowLink* target) {
    LoginPolicy policy{
        .first =
            {.templateId = 165, .captionString = 205, .boldPrompt = {1078, 206}, .prompt = {1079, 283}, .editId = 1077},
        .lastTry = {.templateId = 166,
                    .captionString = 205,
                    .warningFrame = {1079, 207},
                    .warningLine1 = {1081, 208},
                    .warningLine2 = {1082, 209},
                    .prompt = {1078, 290},
                    .editId = 1077},
        .reset = {.templateId = 167,
                  .captionString = 210,
                  .newPrompt = {1085, 211},
                  .newEditId = 1077,
                  .repeatPrompt = {1086, 212},
                  .repeatEditId = 1084,
                  .setString = 219},
        .loginString = 217,
        .cancelString = 218,
        .messageCaption = 214,
        .wipedMessage = 213,
        .entriesDiffer = 215,
        .saveFailedMessage = 216,
        .unstorableMessage = kUnstorablePasswordString,
        .wipeClearsGroupTable = true,
        .writePassword = {},
        .loginTries = nullptr,
        .target = target,
    };
    // The lambda captures the pointer, so a link passed in must outlive the policy; with none, the
    // process's bus link is looked up at each call.
    policy.writePassword = [target](std::u16string_view password) {
        return StoreNewLoginPassword(password, target != nullptr ? *target : DefaultTargetWindowLink());
    };
    return policy;
}

int StoreNewLoginPassword(std::u16string_view password, TargetWindowLink& target) {
    core::PasswordText stored;
    // Only the read result matters here, so the stored text is cleared at once.
    const bool hasValidPassword = core::ReadLoginPassword(stored) == core::kPasswordTextRead;
    stored.Clear();
    // Without a readable stored password no window is looked up, and pw is written directly, as
    // when no target window exists.
    const auto window = hasValidPassword ? target.FindTargetWindow() : std::nullopt;
    if (!window) {
        return core::WriteLoginPassword(password) == core::kPasswordWritten ? kNewPasswordInForce
                                                                            : kNewPasswordNotInForce;
    }
    // With a target window the password goes only to NewPw, and nothing is sent if that write
    // fails.
    if (core::WriteNewPassword(password) != core::kPasswordWritten) {
        return kNewPasswordNotInForce;
    }
    // kestrum_target commits NewPw while it handles the code; whether it did shows in pw alone.
    target.SendToTarget(*window, KestrumMsgCode::CommitNewPassword);
    // The send's own result is not looked at, so an unanswered send or a commit that did not
    // happen gives kNewPasswordNotInForce, even though NewPw was written.
    return core::VerifyLoginPassword(password) == core::kPasswordMatches ? kNewPasswordInForce : kNewPasswordNotInForce;
}

} // namespace kestrum::ui

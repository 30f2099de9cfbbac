/*
 * Runs the shared login and keeps loginActive_ raised only while it runs.
 */
#include "droptarget/login/target_login_ctrl.h"

#include "droptarget/login/target_login_policy.h"

namespace kestrum::target {

// tries_ is declared before login_, so the counter already exists when the policy takes it.
CLoginCtrl::CLoginCtrl() : tries_(std::make_shared<int>(0)), login_(TargetLoginPolicy(tries_)) {}

int CLoginCtrl::RunLogin() {
    loginActive_ = true;
    const int result = login_.RunLogin();
    loginActive_ = false;
    return result;
}

} // namespace kestrum::target

// The drop target's login policy: templates 139, 140 and 141 with their control ids, the password set in
// the password dialog written straight to `pw`, and a wipe that leaves no group table to clear.
#pragma once

#include <memory>

#include "ui/login/login_policy.h"

namespace kestrum::target {

// "Kestrum 730 Login password": the password dialog's caption, which differs from Kestrum's in one letter.
inline constexpr int kTargetPasswordCaptionString = 483;

// With a shared counter the wrong entries of the login dialog add up over every login that uses it.
ui::LoginPolicy TargetLoginPolicy(std::shared_ptr<int> loginTries = nullptr);

} // namespace kestrum::target

// The drop target's side of the password hand-over: whether the password it holds is the stored one,
// and the commit or adoption of the values Kestrum leaves in the Login key. Only complete 432-byte
// blobs are taken, and a hand-over value is deleted once it has been handled.
#pragma once

#include <string_view>

#include "core/login/password_text.h"

namespace kestrum::target {

enum VerifyHeldPasswordResult : int {
    kHeldPasswordDiffers = 0, // also when there is no Login key
    kHeldPasswordIsStored = 1,
};

// An empty held password matches a Login key without `pw` (the drop target started without a login).
int VerifyHeldPassword(std::u16string_view held);

enum HandOverResult : int {
    kHeldPasswordKept = 0,
    kHeldPasswordReplaced = 1,
};

// KestrumMsg code 5: while the held password is the stored one, NewPw becomes `pw` and the held
// password. NewPw is deleted whatever came of it.
int CommitNewPassword(core::PasswordText& held);
// Code 6: when UpdPw equals `pw`, it becomes the held password. UpdPw is deleted whatever came of it.
int AdoptUpdatedPassword(core::PasswordText& held);

// Code 7's answer: 0 when the held password is the readable `pw`, 1 otherwise.
int QueryHeldPasswordAnswer(std::u16string_view held);

} // namespace kestrum::target

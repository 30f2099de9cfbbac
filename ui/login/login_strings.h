// Strings of the login and the member password that are not tied to one program's policy.
#pragma once

namespace kestrum::ui {

// "This password cannot be used: ..." for a password whose stored 8-bit form would be too long or lose
// characters.
inline constexpr int kUnstorablePasswordString = 320;

// The stored login password's bytes are no text of the user's code page: nothing typed can match it, and
// nothing has been deleted.
inline constexpr int kUndecodablePasswordString = 421;

} // namespace kestrum::ui

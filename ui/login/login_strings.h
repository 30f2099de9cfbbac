// Strings of the login and the member password that are not tied to one program's policy.
#pragma once

namespace kestrum::ui {

// "This password cannot be used: ..." for a password whose stored 8-bit form would be too long or lose
// characters.
inline constexpr int kUnstorablePasswordString = 320;

// The stored login password's bytes are no text of the user's code page: nothing typed can match it, and
// nothing has been deleted.
inline constexpr int kUndecodablePasswordString = 421;

// The settings file cannot be read now (its path for %s): the command ends, and nothing has been deleted.
inline constexpr int kSettingsUnreadableString = 456;

// The stored login password is damaged (the settings file for %s), and the entry does not open the group file
// either: it is not counted, and nothing has been deleted.
inline constexpr int kStoredPasswordDamagedString = 458;

// No valid login password was stored and the new one does not open the group file found: where it has
// been moved (%s), to open again under its old password.
inline constexpr int kStoreSetAsideString = 457;

// No valid login password was stored; the new one opens the group file's previous copy, which is in use again,
// and not the group file, which has been moved (%s).
inline constexpr int kStoreCopyInUseString = 459;

} // namespace kestrum::ui

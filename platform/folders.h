// The user's well-known folders, from the environment at every call (no trailing separator).
#pragma once

#include <string>
#include <string_view>

namespace kestrum::platform {

// $HOME, else the account's home from the password database.
std::u16string HomeFolder();

// $XDG_DATA_HOME when absolute, else ~/.local/share; made (0700) when missing, as the Windows one always exists.
std::u16string AppDataFolder();

// AppDataFolder() + "/Kestrum": the program's own data; made by the callers that need it.
std::u16string KestrumDataFolder();

// $XDG_CONFIG_HOME when absolute, else ~/.config; made (0700) when missing.
std::u16string ConfigFolder();

// $XDG_DESKTOP_DIR, else its line in ConfigFolder()/user-dirs.dirs ($HOME expanded), else ~/Desktop.
std::u16string DesktopFolder();

// The private temporary folder: $XDG_RUNTIME_DIR/kestrum-tmp, or kestrum/tmp in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache) when XDG_RUNTIME_DIR names no folder. Made 0700 and checked at every call
// (see EnsurePrivateFolder); empty when it is refused.
std::u16string PrivateTempFolder();

// The private temporary folder on disk, for what must outlive a reboot or the end of the session, which
// empty the runtime folder: kestrum/tmp in the user's cache folder, with the checks of PrivateTempFolder().
std::u16string DiskTempFolder();

// Where the named-mutex files live: $XDG_RUNTIME_DIR/kestrum, or kestrum/run in the user's cache folder,
// with the checks of PrivateTempFolder(); empty when refused.
std::u16string RuntimeFolder();

// The folder of the running program (/proc/self/exe); empty when it cannot be read.
std::u16string ProgramFolder();

// Makes the folder when missing (its parent must exist) and checks it without following links: it must be
// a real folder owned by this user. Any other mode than 0700 is set back to 0700. False when refused or not made.
[[nodiscard]] bool EnsurePrivateFolder(std::u16string_view path);

} // namespace kestrum::platform

// Member-key files in the Work folder: where a member key made for e-mail lies, and removing the
// copies again.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::core {

// A file name of the user's choice names a file directly in its folder: not empty, no '/', not
// "." or "..".
[[nodiscard]] bool IsPlainFileName(std::u16string_view name);

// <data folder>/Work/<name>, the folder made when missing; a name that is already a full path (it
// starts with '/') stays as it is. false when the path would reach 260 units or Work cannot be made.
[[nodiscard]] bool MemberKeyWorkPath(std::u16string_view name, std::u16string& path);

// The name with its extension replaced by ".tmp" (appended when it has none).
[[nodiscard]] std::u16string WithTmpExtension(std::u16string_view name);

// Deletes the file when one is there (read-only cleared first); a folder is left alone.
void DeleteIfPresent(const std::u16string& path);

// Deletes Work/<name> and Work/<name with extension .tmp> when present.
void DeleteWorkCopy(std::u16string_view name);

} // namespace kestrum::core

// Whole-item operations: existence, copy, move, delete, temporary names and folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_result.h"

namespace kestrum::platform {

// The name is taken by anything, a dangling link included (nothing is followed).
bool FileExists(const std::u16string& path);
// A folder, or a link to one.
bool IsDirectory(const std::u16string& path);
// Size of a file, links followed.
[[nodiscard]] FileResult GetFileSize(const std::u16string& path, std::uint64_t& size);

// CopyFileTo writes its copy under such a name in the target's folder and renames it into place; a
// killed copy leaves one behind.
inline constexpr std::u16string_view kCopyTempPrefix = u".kcopy";
inline constexpr std::u16string_view kCopyTempExtension = u".tmp";

// Copies content, permission bits and the last-access and last-write times. The copy is written under
// a hidden temporary name in the target's folder and renamed into place, so a failed copy leaves the
// target as it was (absent when failIfExists). With failIfExists any item at the target, a link
// included, gives AlreadyExists; without it a read-only target or a folder is refused (AccessDenied),
// one that another open of ours holds gives SharingViolation, and a link at the target is replaced
// itself, never written through. A source held exclusively by another open gives SharingViolation.
[[nodiscard]] FileResult CopyFileTo(const std::u16string& from, const std::u16string& to, bool failIfExists);

// Renames a file or folder, replacing a file at the target (a read-only target: AccessDenied; a
// folder: AccessDenied). Between file systems a file is copied and its source deleted.
[[nodiscard]] FileResult MoveFileReplace(const std::u16string& from, const std::u16string& to);
// As MoveFileReplace but never replaces: any item at the target gives AlreadyExists.
[[nodiscard]] FileResult MoveFileNoReplace(const std::u16string& from, const std::u16string& to);

// Deletes a file, or a link itself (never its target). A file whose share lock another open of ours
// holds gives SharingViolation; a read-only file AccessDenied (clear the attribute first); a folder
// AccessDenied; nothing there NotFound.
[[nodiscard]] FileResult DeletePlainFile(const std::u16string& path);

// Creates folder/<prefix><6 random characters><extension>, empty and with mode 0600, and gives its
// path. A hidden temporary name is made with a prefix that starts with '.' (".KSE"). TooLong when the
// path would reach 260 units.
[[nodiscard]] FileResult MakeTempFileName(const std::u16string& folder, std::u16string_view prefix,
                                          std::u16string_view extension, std::u16string& path);

// The bytes that the user may still write on the file system that holds `path`.
[[nodiscard]] FileResult FreeSpace(const std::u16string& path, std::uint64_t& bytes);

// AlreadyExists when the name is taken. mode is narrowed by the umask.
[[nodiscard]] FileResult CreateDirectory(const std::u16string& path, unsigned mode = 0777);
// Creates every missing folder of the path; Ok when it already is a folder.
[[nodiscard]] FileResult CreateDirectories(const std::u16string& path, unsigned mode = 0777);
// Removes an empty folder; a read-only folder gives AccessDenied, a link or file AccessDenied too.
[[nodiscard]] FileResult RemoveDirectory(const std::u16string& path);

} // namespace kestrum::platform

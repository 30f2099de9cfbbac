// What placing a finished file needs from the file system: flushing a file and its folder to the
// disk, a free random name to create or move onto, a rename that replaces a file whole, and a copy
// into a file that is created new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_result.h"

namespace kestrum::platform {

// fsync of the file's data and metadata; links are not followed.
[[nodiscard]] FileResult SyncFile(const std::u16string& path);
// fsync of the folder that holds `path`, so that a rename or a delete in it survives a crash.
[[nodiscard]] FileResult SyncFolderOf(const std::u16string& path);

// syncfs(2) of the file system that holds `path`: everything written there (a whole unpacked tree)
// is on disk when it returns.
[[nodiscard]] FileResult SyncFileSystemOf(const std::u16string& path);

// The random part of a random name: a stem given, then random characters to make 12 in all.
inline constexpr std::size_t kRandomNameCharacters = 12;

// <prefix><stem><random characters><extension>; empty when the random source fails or the stem
// leaves no room for a random character.
std::u16string RandomName(std::u16string_view prefix, std::u16string_view extension, std::u16string_view stem = {});

// folder/<prefix><stem><random characters><extension>, free when it was made (nothing is created, so
// the caller can record the name before creating anything under it). TooLong at 260 units.
[[nodiscard]] FileResult FreeRandomName(const std::u16string& folder, std::u16string_view prefix,
                                        std::u16string_view extension, std::u16string& path,
                                        std::u16string_view stem = {});

// rename(2) of a file onto `to`, replacing a file there whole (read-only or not) or taking a free
// name; a folder at `to` gives AccessDenied, a share lock of ours on either SharingViolation,
// another file system Failed (nothing is copied). The Rename fault point counts it.
[[nodiscard]] FileResult RenameReplacing(const std::u16string& from, const std::u16string& to);

// Copies the file `from` into `to`, which is created new (O_EXCL, links not followed, 0600), with
// its permission bits and last-access and last-write times, and flushes it. A failed copy removes
// what it created. The Copy fault point counts it.
[[nodiscard]] FileResult CopyIntoNewFile(const std::u16string& from, const std::u16string& to);

// The user's default mode for new files: 0666 less the umask.
std::uint32_t DefaultFileMode();
// The user's default mode for new folders: 0777 less the umask.
std::uint32_t DefaultFolderMode();

} // namespace kestrum::platform

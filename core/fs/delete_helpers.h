// Deleting a folder tree, and one file or folder with retries while another open holds the file.
#pragma once

#include <string>

namespace kestrum::platform {
struct ItemIdentity;
} // namespace kestrum::platform

namespace kestrum::core {

enum [[nodiscard]] DeleteFolderTreeResult : int{
    kFolderTreeNotDeleted = 0,
    kFolderTreeDeleted = 1,
};

// Deletes the folder and everything below it, making each folder writable and clearing read-only on
// each file first. A link below it is removed itself and never descended into; an entry whose name
// cannot be represented ends the walk. Stops at the first entry it cannot delete (or whose path
// would reach 260 units) with kFolderTreeNotDeleted; what was deleted before stays deleted. A path
// that names a file, a link or nothing gives kFolderTreeNotDeleted, and so does a folder path that
// leaves no room for '/' and a three-unit name under the limit. With `seen`, only the folder of that
// identity is deleted: another one at the name is left whole (kFolderTreeNotDeleted).
[[nodiscard]] int DeleteFolderTree(const std::u16string& folder, const platform::ItemIdentity* seen = nullptr);

enum [[nodiscard]] DeleteFileRetryResult : int{
    kDeleteFileRetryDone = 0,          // deleted, or there was nothing to delete
    kDeleteFileRetryFolderFailed = -1, // a folder tree that could not be deleted
    kDeleteFileRetryFileFailed = -2,   // a file that could not be deleted
};

// A folder is deleted as a tree, a link itself, a file after clearing its read-only attribute. While
// another open holds the file's share lock it tries five times, sleeping 250 ms (through the process
// clock) between tries. An existing item whose path has 260 units or more is not deleted and gives
// kDeleteFileRetryFileFailed, never a success.
[[nodiscard]] int DeleteFileRetry(const std::u16string& path);
// As DeleteFileRetry, but a folder at the path is left whole and gives kDeleteFileRetryFileFailed: a
// file's name that another user filled with a folder meanwhile.
[[nodiscard]] int DeleteNonFolderRetry(const std::u16string& path);

inline constexpr int kDeleteFileRetryAttempts = 5;
inline constexpr int kDeleteFileRetryPauseMs = 250;

} // namespace kestrum::core

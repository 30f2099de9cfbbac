// Listing a folder's entries with their kind, never following links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_result.h"

namespace kestrum::platform {

enum class EntryKind {
    File,
    Directory,
    Link,       // a symbolic link, whatever it points at
    Other,      // fifo, socket, device
    Unreadable, // something may be there, but a look at it failed (no search permission, an I/O error)
};

struct DirEntry {
    std::u16string name;
    EntryKind kind = EntryKind::Other;
    // false when the stored name is not valid UTF-8: `name` then holds replacement characters and
    // does not lead back to the entry, so callers must not act on it by name.
    bool exactName = true;
};

// The entries other than "." and "..", in the order the file system gives them. NotFound when the
// folder is missing; AccessDenied when it is not a folder (a link to one included).
[[nodiscard]] FileResult ListDirectory(const std::u16string& folder, std::vector<DirEntry>& entries);

// The kind that a stat mode's type bits tell.
EntryKind KindOfMode(std::uint32_t mode);

// The kind of the item itself (a link is a link); nullopt when the path names nothing, Unreadable
// when it cannot be told whether it does.
std::optional<EntryKind> ItemKind(const std::u16string& path);

} // namespace kestrum::platform

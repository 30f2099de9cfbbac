// Entry names of a packed folder: the writer's conversion to the OEM code page, the reader's way
// back to UTF-16, and the comparison form that tells which names would collide once stored.
#pragma once

#include <string>
#include <string_view>

#include "core/archive/archive_result.h"

namespace kestrum::core::zip {

enum class PathCharClass { Valid, Wild, Separator, Invalid };

// What a file name may not hold on the system the archives come from: "*" and "?" are wild, "/",
// "\" and ":" separators; control characters, '"', '<', '>', '|' and U+FFFD (an undecodable byte)
// are invalid.
PathCharClass ClassifyPathChar(char16_t c);

struct StoredName {
    std::string bytes;      // OEM bytes as written into the headers
    bool converted = false; // "_" replaced a character after the first separator
};

// Ok, NameConverted, NameTooLong or BadArgument (an empty name, or no usable OEM code page). A
// folder name gets its trailing "/".
ArchiveResult ToStoredName(std::u16string_view name, bool folder, StoredName& out);

struct ReadName {
    std::u16string name; // "/" separators; leading separators and ".." steps stripped
    bool changed = false;
};

// Drops leading separators ("/" and "\") and everything up to the first ".." step, until neither is left.
// A drive ("X:") cannot remain in a read name: ':' has already become "_".
void StripLeadingParts(std::u16string& name);

// Ok, or Corrupt for a name that cannot be read or has more than 259 UTF-16 units.
ArchiveResult FromStoredName(std::string_view stored, ReadName& out);

// The OEM form of a name as stored, read back and with ASCII letters folded, so that two names are
// equal exactly when their stored forms are equal without regard to letter case. The comparison
// works on characters, so a trail byte of a double-byte character is never taken for a letter.
std::u16string CollisionForm(std::u16string_view name);

} // namespace kestrum::core::zip

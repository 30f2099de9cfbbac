// Files placed below a folder one step at a time by descriptor, for folders where a link planted on the
// way must not lead a write or a delete elsewhere: no link below the folder, on the way or at the end,
// is ever followed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_result.h"

namespace kestrum::platform {

// Writes folder/relative with the bytes and the mode, making the missing folders on the way (0755).
// The content goes under a hidden temporary name first and is renamed over the old item, so a file or
// a link of that name is replaced whole and never written through. A link or file where a folder of the
// way should be gives AccessDenied, and so does a folder at the end; "..", "." and empty steps are
// refused (AccessDenied) before anything is made.
FileResult WriteFileBelow(const std::u16string& folder, std::u16string_view relative,
                          std::span<const std::uint8_t> bytes, unsigned mode);

// As WriteFileBelow, but an item already of that name (a link too, dangling or not) is kept as it is:
// AlreadyExists. Whole or not at all, as there: the name never shows a part of the bytes.
FileResult CreateFileBelow(const std::u16string& folder, std::u16string_view relative,
                           std::span<const std::uint8_t> bytes, unsigned mode);

// Deletes folder/relative, a link itself; NotFound when it or a folder of the way is missing. A link
// where a folder of the way should be is not followed (AccessDenied).
FileResult DeleteFileBelow(const std::u16string& folder, std::u16string_view relative);

} // namespace kestrum::platform

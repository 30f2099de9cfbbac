// Moving a file's times between the file system and the local SYSTEMTIMEs a locked-file header
// keeps.
#pragma once

#include <string>

#include "core/format/lock_header.h"

namespace kestrum::core::detail {

// The header source's creation, last-write and last-access times in local time. false for a folder,
// a missing file, or one that cannot be opened without sharing in five tries 250 ms apart.
[[nodiscard]] bool ReadSourceTimes(const std::u16string& path, HeaderTimes& times);

// Sets the last-write and last-access times (creation cannot be set here and is left alone). false
// when one of them names no moment or the file refuses them.
[[nodiscard]] bool ApplyHeaderTimes(const std::u16string& path, const HeaderTimes& times);

} // namespace kestrum::core::detail

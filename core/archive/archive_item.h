// What the archive reader reports of one entry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_times.h"

namespace kestrum::core {

struct ArchiveItem {
    // Position in the central directory from 0; for the query of index -1 the number of entries.
    std::int32_t index = 0;
    // The entry name after the reader's name rules, "/" as separator; a folder entry ends with "/".
    std::u16string name;
    // A character after the name's first separator was replaced by "_".
    bool nameChanged = false;
    // Windows attributes (platform/file_attributes.h values).
    std::uint32_t attributes = 0;
    // UTC; zero ticks when the entry carries no usable time.
    platform::FileTime accessTime;
    platform::FileTime creationTime;
    platform::FileTime writeTime;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;

    bool IsFolder() const { return !name.empty() && name.back() == u'/'; }
};

} // namespace kestrum::core

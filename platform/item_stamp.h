// What tells that a file or a folder tree changed: size, last-write and status-change times and
// inode of each item, links not followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_result.h"

namespace kestrum::platform {

struct ItemStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::uint64_t size = 0;
    std::int64_t writeNanoseconds = 0;  // last write
    std::int64_t changeNanoseconds = 0; // last status change
    friend bool operator==(const ItemStamp&, const ItemStamp&) = default;
    // The same item with the same content as far as size, last write and inode tell: what a
    // change of its times or attributes alone leaves equal.
    bool SameContent(const ItemStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               writeNanoseconds == other.writeNanoseconds;
    }
};

[[nodiscard]] FileResult ReadItemStamp(const std::u16string& path, ItemStamp& stamp);

// The stamps of an item and, for a folder, of everything below it, in a fixed order.
struct TreeStamp {
    std::vector<std::u16string> paths;
    std::vector<ItemStamp> stamps;
    friend bool operator==(const TreeStamp&, const TreeStamp&) = default;
};

[[nodiscard]] FileResult ReadTreeStamp(const std::u16string& path, TreeStamp& tree);

} // namespace kestrum::platform

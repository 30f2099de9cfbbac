// For fuzz targets whose readers reach the user's folders or settings (the code pages that name a
// recorded extension or decode a stored name live in the hive): the user's folders point into a
// private scratch folder and this thread's registry calls go to a private hive in memory, so that
// no execution reaches a real account or waits for a disk. Once per process.
#pragma once

#include "platform/in_memory_hive.h"
#include "tests/core/format/fuzz_scratch.h"

namespace kestrum::test {

inline void UsePrivateUser() {
    static const bool folders = [] {
        FuzzScratch::Get().UseAsUserFolders();
        return true;
    }();
    (void)folders;
    static const platform::InMemoryHive hive;
    if (!hive.opened()) {
        std::abort();
    }
}

} // namespace kestrum::test

// LockJobState: the one process-wide record of the lock and unlock in progress (paths, key texts,
// flags, results), set on the UI thread and used by the job's worker.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>

#include "platform/item_stamp.h"

namespace kestrum::core {

// A key text as the jobs carry it: at most 42 characters and a zero byte.
using KeyText = std::array<char, 43>;

// Copies at most 42 characters and zero-fills the rest.
void SetKeyText(KeyText& key, std::string_view text);
// Zeroes every byte, so that no key outlives its job in this record.
void WipeKeyText(KeyText& key);
inline bool IsKeyTextEmpty(const KeyText& key) {
    return key[0] == '\0';
}

// The strings and key texts are written on the UI thread before the progress host starts the
// worker and read there again only after it has been joined; the start and the join order those
// accesses. The words are also read while the worker runs, hence atomic.
struct LockJobState {
    // The lock share.
    std::u16string lockSource;
    KeyText lockGroupId{};
    std::atomic<int> lockTargetMode{0};
    std::atomic<int> lockOverwrite{0};
    std::atomic<int> lockResult{0};
    std::u16string lockConvertedNames;
    // The final target, named once on the UI thread, so that the worker neither names it again
    // (which could show a message off the UI thread) nor places the result anywhere else.
    std::u16string lockTarget;
    // 1 when the source differed after the lock from what the lock first read: it is kept.
    std::atomic<int> lockSourceChanged{0};
    // The source as the lock first read it (a file's stamp alone, a folder's whole tree), set by the
    // worker: looked at again once the locked item is in place, right before the source may go.
    platform::TreeStamp lockSourceStamp;
    // The entry of a folder that made the lock refuse it (-85, -86), named in the message.
    std::u16string lockRefusedEntry;

    // The unlock share.
    std::u16string unlockSource;
    KeyText unlockKey{};
    std::atomic<int> unlockDateFlag{0};
    std::atomic<int> unlockOverwrite{0};
    std::atomic<int> unlockResult{0};
    std::u16string unlockConvertedNames;
    // The plain target the entry formed (for a locked folder its archive name <name>.zip, the
    // plain folder being that path without ".zip"); the worker writes there and nowhere else.
    std::u16string unlockTarget;
};

LockJobState& TheLockJobState();

// Back to the state of a fresh process, key texts wiped; for tests.
void ResetLockJobState();

} // namespace kestrum::core

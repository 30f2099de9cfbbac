/*
 * Keeps the one process-wide lock and unlock record in a function-local static, and writes and
 * wipes the fixed-size key texts it carries. ResetLockJobState clears the paths, key texts, flags
 * and results it lists.
 */
#include "core/engine/lock_job_state.h"

#include <algorithm>

#include "core/format/wipe.h"

namespace kestrum::core {

void SetKeyText(KeyText& key, std::string_view text) {
    // Wiping first zero-fills the whole array, so a shorter text leaves no bytes of the previous
    // key behind. The copy stops at size() - 1, so the last byte stays zero: a 50-character text
    // keeps its first 42.
    WipeKeyText(key);
    const std::size_t n = std::min(text.size(), key.size() - 1);
    std::copy_n(text.begin(), n, key.begin());
}

void WipeKeyText(KeyText& key) {
    detail::Wipe(key.data(), key.size());
}

LockJobState& TheLockJobState() {
    static LockJobState state;
    return state;
}

void ResetLockJobState() {
    LockJobState& s = TheLockJobState();
    s.lockSource.clear();
    WipeKeyText(s.lockGroupId);
    s.lockTargetMode = 0;
    s.lockOverwrite = 0;
    s.lockResult = 0;
    s.lockConvertedNames.clear();
    s.lockTarget.clear();
    s.lockSourceStamp = {};
    s.unlockSource.clear();
    WipeKeyText(s.unlockKey);
    s.unlockDateFlag = 0;
    s.unlockOverwrite = 0;
    s.unlockResult = 0;
    s.unlockConvertedNames.clear();
    s.unlockTarget.clear();
}

} // namespace kestrum::core

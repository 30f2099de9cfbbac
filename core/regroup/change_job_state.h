// The change-of-group share: the one change of a locked item's group in progress in the process
// (the item, the key texts, the date flag and the result).
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "core/engine/lock_job_state.h"

namespace kestrum::core {

// Written on the UI thread before the progress host starts the worker and read there again after
// the join; the worker alone writes changeSource, currentKey and the words while it runs.
struct ChangeJobState {
    // The locked item whose group changes.
    std::u16string changePath;
    // Copy of changePath while the item is decrypted; empty otherwise.
    std::u16string changeSource;
    // The group chosen by the user; wiped when the change ends.
    KeyText newGroupId{};
    // The group that opens the item.
    KeyText currentKey{};
    // 1 when the current group's date B has not passed: DecryptFile keeps its output.
    std::atomic<int> changeDateFlag{0};
    std::atomic<int> changeResult{0};
};

ChangeJobState& TheChangeJobState();

// Back to the state of a fresh process, key texts wiped; for tests.
void ResetChangeJobState();

// changePath := the path. It is kept whole, never cut: a path of 260 units or more is refused by
// the change (-82) rather than shortened into the name of some other item.
void SetChangeGroupPath(std::u16string_view path);

// newGroupId := the chosen group's key text (at most 42 characters).
void SetChangeGroupId(std::string_view groupId);

} // namespace kestrum::core

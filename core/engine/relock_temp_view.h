// RelockTempView: locks a changed temporary view back into its locked file, on the caller's
// thread and without a dialog.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/lock_engine.h"

namespace kestrum::core {

enum [[nodiscard]] RelockTempViewResult : int{
    kRelockDone = 0,          kRelockNoKey = -12, kRelockNotPlaced = -30, kRelockPathTooLong = -65,
    kRelockDateAPassed = -70, // nothing touched
    // and the codes of the lock worker (LockOneItem)
};

// Locks the temporary file into the job's work folder with keyText and replaces lockedFile with
// the result: the old locked file waits under a hidden ".KSV" name until the copy is in place and
// the new one gets its attributes. The result is also in lockResult.
[[nodiscard]] int RelockTempView(CAesEnc& engine, const std::u16string& tempFile, std::string_view keyText,
                                 const std::u16string& lockedFile);

} // namespace kestrum::core

// Writing an unlocked plain file: decrypted and un-whitened in one pass inside the job's private
// work folder and placed at the target whole (see place_file.h), so that an existing file is replaced whole or not at
// all and a failed, cancelled or interrupted unlock leaves no partial file and no plain copy outside the job's folder.
#pragma once

#include <string>

#include "core/engine/job_folder.h"
#include "core/engine/place_file.h"
#include "core/engine/unlock_engine.h"
#include "core/format/locked_file.h"

namespace kestrum::core {

enum class ExistingPlain {
    Keep,    // an item at the target makes the write fail
    Replace, // a file at the target is replaced (a folder still refuses)
};

// Stages 1 and 2 of an unlock in one pass: unlockSource decrypted with unlockKey (unlockDateFlag as
// keep flag), checked and un-whitened into output, which gets the header's times and attributes.
// A Cancel in stage 1 ends the job there. UnlockToPlainFile's codes.
[[nodiscard]] int DecryptInOnePass(CAesDec& engine, const std::u16string& output, PlainOutputUse use);

// DecryptInOnePass into the job's work folder, then the plain file placed at target; a placement
// that fails gives -3 (the output cannot be created) and leaves the target as it was. mode: the
// user's default for an unlocked file, kept 0600 for a view's copy.
[[nodiscard]] int UnlockIntoPlace(CAesDec& engine, JobFolders& folders, const std::u16string& target,
                                  ExistingPlain existing, NewFileMode mode);

} // namespace kestrum::core

// Writing an unlocked plain file: un-whitened inside the job's private work folder and placed at
// the target whole (see place_file.h), so that an existing file is replaced whole or not at all and
// a failed, cancelled or interrupted unlock leaves no partial file and no plain copy outside the
// job's folder.
#pragma once

#include <cstdint>
#include <string>

#include "core/cipher/cipher_context.h"
#include "core/engine/job_folder.h"
#include "core/engine/place_file.h"
#include "core/format/lock_header.h"
#include "platform/file.h"

namespace kestrum::core {

enum class ExistingPlain {
    Keep,    // an item at the target makes the write fail
    Replace, // a file at the target is replaced (a folder still refuses)
};

// UnWhiten's codes; a placement that fails gives -3 (the output cannot be created) and leaves the
// target as it was. mode: the user's default for an unlocked file, kept 0600 for a view's copy.
int UnWhitenIntoPlace(CipherContext& cipher, JobFolders& folders, const std::u16string& target,
                      const HeaderTimes& times, std::uint32_t attributes, platform::File input, ExistingPlain existing,
                      NewFileMode mode);

} // namespace kestrum::core

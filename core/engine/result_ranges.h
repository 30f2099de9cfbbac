// Result ranges whose codes all show one message, written once for the lock and the change of group.
#pragma once

#include "core/archive/folder_archiver.h"
#include "core/engine/place_file.h"
#include "core/format/locked_file.h"

namespace kestrum::core {

inline constexpr int kStringWriteFailed = 168;
inline constexpr int kStringPackFailed = 169;

// Encrypting, writing or placing the locked file failed (-40 to -30). The maps give
// kEncryptFileSourceTimesUnreadable its own message before they ask this.
constexpr bool IsWriteFailure(int result) {
    return result >= kEncryptFileNoMemoryForInput && result <= kPlaceFileFailed;
}

// Packing the folder failed (-64 to -60); the lock adds the counting walk's kZipFolderCountFailed.
constexpr bool IsPackFailure(int result) {
    return result >= kZipFolderCannotList && result <= kZipFolderNoWorkFolder;
}

} // namespace kestrum::core

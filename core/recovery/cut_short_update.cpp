/*
 * Finds the settings copy left by an update that stopped early, in the disk temporary folder, and
 * returns its path, or empty.
 */
#include "core/recovery/cut_short_update.h"

#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"

namespace kestrum::core {

std::u16string CutShortUpdateCopy() {
    std::u16string copy = platform::DiskTempFolder();
    // A path that cannot be formed, a folder that is missing or a launcher that holds the mutex
    // all give empty.
    if (copy.empty() || AppendPath(copy, kUpdateFolderName) != kAppendPathDone ||
        AppendPath(copy, kSavedSettingsName) != kAppendPathDone ||
        platform::ItemKind(copy) != platform::EntryKind::Directory ||
        platform::NamedMutex::IsHeldElsewhere(kUpdateMutexName)) {
        return {};
    }
    return copy;
}

} // namespace kestrum::core

#include "ui/login/wipe_key_store.h"

#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace kestrum::ui {

int WipeKeyStore(bool clearGroupTable) {
    if (platform::AppDataFolder().empty()) {
        return kWipeNotDone;
    }
    const std::u16string store = core::GroupStoreFilePath();
    const bool existed = !store.empty() && platform::FileExists(store);
    platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login"));
    if (clearGroupTable) {
        core::ClearGroupTable();
    }
    if (!existed) {
        return kWipeDone;
    }
    return platform::DeletePlainFile(store) == platform::FileResult::Ok ? kWipeDone : kWipeNotDone;
}

} // namespace kestrum::ui

#include "ui/login/wipe_key_store.h"

#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace kestrum::ui {

int WipeKeyStore(bool clearGroupTable) {
    if (platform::AppDataFolder().empty()) {
        return kWipeNotDone;
    }
    platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login"));
    if (clearGroupTable) {
        core::ClearGroupTable();
    }
    // Every copy goes: a "~" copy or a temporary left behind would bring the deleted groups back under
    // the next password that happens to be the same.
    return core::WipeGroupStoreFiles() == core::kStoreWiped ? kWipeDone : kWipeNotDone;
}

} // namespace kestrum::ui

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
    const platform::RegistryResult login = platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login"));
    const bool loginGone = login == platform::RegistryResult::kSuccess || login == platform::RegistryResult::kNotFound;
    if (clearGroupTable) {
        core::ClearGroupTable();
    }
    // Every copy goes: a "~" copy or a temporary left behind would bring the deleted groups back under
    // the next password that happens to be the same.
    // The files go even when the password stayed; either one left makes the wipe not done.
    const bool filesGone = core::WipeGroupStoreFiles() == core::kStoreWiped;
    return loginGone && filesGone ? kWipeDone : kWipeNotDone;
}

} // namespace kestrum::ui

#include "app/key_list/group_change.h"

#include <string.h>

#include "app/run_outcome/run_outcome.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_store.h"
#include "ui/message_boxes.h"

namespace kestrum::app {

GroupChange::GroupChange() : before_(std::make_unique<core::GroupTable>(core::TheGroupTable())) {}

GroupChange::~GroupChange() {
    // The copy holds group IDs.
    explicit_bzero(before_->data(), sizeof(core::GroupTable));
}

bool GroupChange::Save(QWidget* owner) {
    const int saved = core::SaveGroupStore();
    if (saved == core::kStoreSaved) {
        return true;
    }
    core::TheGroupTable() = *before_;
    // A refusal keeps a store this run could not read; the user was told so when the command began.
    if (saved == core::kStoreSaveFailed) {
        TellGroupsNotSaved(owner);
    }
    return false;
}

void TellGroupsNotSaved(QWidget* owner) {
    NoteCommandFailed();
    ui::MessageBoxes::Show(kStringGroupsNotSaved, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, owner);
}

} // namespace kestrum::app

#include "app/key_list/group_change.h"

#include <string.h>

#include "app/run_outcome/run_outcome.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_store.h"
#include "ui/message_boxes.h"

namespace kestrum::app {

namespace {

struct SavedGroups {
    SavedGroups() = default;
    ~SavedGroups() { Forget(); }
    SavedGroups(const SavedGroups&) = delete;
    SavedGroups& operator=(const SavedGroups&) = delete;

    void Forget() {
        if (table) {
            // It holds group IDs.
            explicit_bzero(table->data(), sizeof(core::GroupTable));
            table.reset();
        }
    }

    std::unique_ptr<core::GroupTable> table;
};

SavedGroups& LastSaved() {
    static SavedGroups saved;
    return saved;
}

} // namespace

GroupChange::GroupChange() : before_(std::make_unique<core::GroupTable>(core::TheGroupTable())) {}

GroupChange::~GroupChange() {
    // The copy holds group IDs.
    explicit_bzero(before_->data(), sizeof(core::GroupTable));
}

bool GroupChange::Save(QWidget* owner) {
    const int saved = core::SaveGroupStore();
    if (saved == core::kStoreSaved) {
        SavedGroups& last = LastSaved();
        if (!last.table) {
            last.table = std::make_unique<core::GroupTable>();
        }
        *last.table = core::TheGroupTable();
        return true;
    }
    core::TheGroupTable() = *before_;
    // A refusal keeps a store this run could not read; the user was told so when the command began.
    if (saved == core::kStoreSaveFailed) {
        TellGroupsNotSaved(owner);
    }
    return false;
}

bool GroupsAreAsSaved() {
    const SavedGroups& last = LastSaved();
    return last.table && *last.table == core::TheGroupTable();
}

void ForgetSavedGroups() {
    LastSaved().Forget();
}

void TellGroupsNotSaved(QWidget* owner) {
    NoteCommandFailed();
    ui::MessageBoxes::Show(kStringGroupsNotSaved, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, owner);
}

} // namespace kestrum::app

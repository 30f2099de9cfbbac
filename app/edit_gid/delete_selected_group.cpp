/*
 * Asks about, removes and reports the deletion of one group from a key-management list.
 * DeleteSelectedGroup takes the row's name and slot, asks through CCfmDelGroup, removes the slot
 * inside a GroupChange and saves. It calls refill on both outcomes, so the list matches the table
 * either way. The two text helpers frame the name with strings from the string table.
 */
#include "app/edit_gid/delete_selected_group.h"

#include "app/edit_gid/cfm_del_group.h"
#include "app/key_list/edit_selected_group.h"
#include "app/key_list/group_change.h"
#include "app/key_list/key_list_ctrl.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kJapanese = 1041;

} // namespace

QString RemovePromptText(const QString& name) {
    return ui::LoadString(kStringRemovePrompt) + name + ui::LoadString(kStringRemovePromptEnd);
}

QString RemovedReportText(const QString& name) {
    // The Japanese table frames the name with the prompt's opening and the report's end; the English one
    // has its own opening.
    if (ui::StringLanguage() == kJapanese) {
        return ui::LoadString(kStringRemovePrompt) + name + ui::LoadString(kStringGroupQuote);
    }
    return ui::LoadString(kStringGroupQuote) + name + ui::LoadString(kStringRemovedEnd);
}

std::optional<std::size_t> DeleteSelectedGroup(QWidget& owner, CEditListCtrl& list,
                                               const std::function<void()>& refill) {
    const int row = list.selectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    // Name and slot are read before the table changes, because the removal shifts later slots down
    // and the row would then name another group.
    const QString name = list.cellText(row, 0);
    const std::size_t slot = list.slotOfRow(row);
    CCfmDelGroup ask(&owner);
    ask.message = RemovePromptText(name);
    if (ui::ModalRunner::Run(ask) != core::IDOK) {
        return std::nullopt;
    }
    GroupChange change;
    // The slot taken from the row is the one removed, not the row index, since the rows may be
    // sorted.
    core::RemoveGroupAt(slot);
    if (!change.Save(&owner)) {
        // Refilled on failure too, so the list shows the table as it stands after the failed save.
        refill();
        return std::nullopt;
    }
    refill();
    ui::MessageBoxes::ShowText(RemovedReportText(name), core::MB_OK | core::MB_ICONINFORMATION, kStringCaption, &owner);
    return slot;
}

} // namespace kestrum::app

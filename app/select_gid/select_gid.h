// CSelectGid: the choice of the group for a lock or for a change of group. The list shows the groups that
// may be used now (a name, neither date passed) in the user's key-list order, then the rest in table order,
// and preselects the group stored in `selGrp`; OK stores the chosen group there.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/select_gid/selected_group.h"
#include "core/engine/engine_ui.h"
#include "ui/kestrum_dialog.h"

class QComboBox;

namespace kestrum::app {

class CSelectGid : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 138;
    static constexpr int kGroupList = 1020;
    static constexpr int kLockPrompt = 1054;
    static constexpr std::size_t kMaxRows = 1000;

    explicit CSelectGid(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs: a change of group rather than a lock.
    void setGroupChange(bool groupChange) { groupChange_ = groupChange; }
    bool groupChange() const { return groupChange_; }

    // Fills the list and the row table from the group table and Settings gidIndexes.
    void FillSelectionList();
    // The row of the group named in `selGrp`; 0 when it names no listed group.
    int FindSelectedRow() const;
    // The group-table slot shown in each row, row 0 first.
    const std::vector<std::size_t>& rowTable() const { return rows_; }
    // After IDOK: the slot the user chose. Commands take the group from here, so the choice holds even
    // when `selGrp` could not be written.
    std::optional<std::size_t> chosenSlot() const { return chosenSlot_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;

private:
    bool AppendRow(std::size_t slot, std::vector<bool>& listed);

    QComboBox* list_ = nullptr;
    bool groupChange_ = false;
    std::vector<std::size_t> rows_;
    std::optional<std::size_t> chosenSlot_;
};

enum RunSelectGidResult : int {
    kGroupChosen = core::IDOK, // groupId holds the chosen group's ID
    // any other value: the dialog's result (IDCANCEL, -1 after a quit); groupId is all zero
};

// Runs the dialog in the role the command gives it and hands back the ID of the chosen slot.
int RunSelectGid(bool groupChange, core::DialogRole role, GroupIdBuffer& groupId);

} // namespace kestrum::app

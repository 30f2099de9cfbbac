// CEditGid: the key-management dialog of /edit. It lists every group, sorts by any column (the sort and
// the row order are kept in Settings gidSortMode, gidSortItem and gidIndexes when it closes), renames,
// deletes and creates groups, and opens the key bundles.
#pragma once

#include <functional>

#include "app/key_list/key_list_sort.h"
#include "ui/kestrum_dialog.h"

namespace kestrum::app {

class CEditListCtrl;

// The key-bundle dialog, run from button 1021.
using KeyBundleRunner = std::function<int()>;

class CEditGid : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 136;
    static constexpr int kGroupList = 1016;
    static constexpr int kEdit = 1017;
    static constexpr int kDelete = 1018;
    static constexpr int kNewGroup = 1019;
    static constexpr int kKeyBundles = 1021;

    explicit CEditGid(QWidget* parent = nullptr);

    CEditListCtrl& groupList() { return *groupList_; }
    const KeyListSort& sortState() const { return sort_; }
    // Empty: the real key-bundle dialog.
    void setKeyBundleRunner(KeyBundleRunner runner) { keyBundles_ = std::move(runner); }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;

private:
    void Refill();
    void DeleteGroup();
    void NewGroup();
    void OpenKeyBundles();

    CEditListCtrl* groupList_ = nullptr;
    KeyListSort sort_;
    KeyBundleRunner keyBundles_;
};

// The row order as Settings gidIndexes keeps it: "<slot>," for each row from the top.
std::u16string FormatGidIndexes(const std::vector<std::size_t>& rowSlots);

} // namespace kestrum::app

// CGBackupSaveDlg: every group in a list with check boxes, sorted as the key list was last sorted; the
// checked ones go into a new key bundle. Select-all checks the rows on the visible page, as does a
// double click anywhere in the dialog; Escape does nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "app/key_list/key_list_sort.h"
#include "ui/kestrum_dialog.h"

namespace kestrum::app {

class CEditListCtrl;

class CGBackupSaveDlg : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 177;
    static constexpr int kGroupList = 1016;
    static constexpr int kSelectVisible = 1110;
    static constexpr int kMakeBundle = 1111;

    explicit CGBackupSaveDlg(QWidget* parent = nullptr);
    ~CGBackupSaveDlg() override;

    CEditListCtrl& groupList() const { return *list_; }
    const KeyListSort& sort() const { return sort_; }
    // The slots of the checked rows, from the top row down.
    std::vector<std::size_t> CheckedSlots() const;
    // Checks the rows on the visible page of the list; rows above and below keep their marks.
    void CheckVisibleRows();

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CEditListCtrl* list_ = nullptr;
    KeyListSort sort_;
};

} // namespace kestrum::app

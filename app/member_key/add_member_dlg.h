// CAddMemberDlg: the /send dialog. The user picks a group in a key list and makes member keys of it, to the
// Desktop or into a mail; the dialog stays open for further keys.
#pragma once

#include "app/key_list/key_list_sort.h"
#include "app/member_key/member_key_dialog.h"

class QLabel;

namespace kestrum::app {

class CEditListCtrl;

class CAddMemberDlg : public MemberKeyDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 164;
    static constexpr int kKeyList = 1075;
    static constexpr int kName = 1022;

    explicit CAddMemberDlg(QWidget* parent = nullptr);

    CEditListCtrl& keyList() const { return *list_; }
    const KeyListSort& sort() const { return sort_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;

private:
    void FillRows();
    void SelectionChanged();

    CEditListCtrl* list_ = nullptr;
    QLabel* name_ = nullptr;
    // Not stored: each opening starts unsorted, and the first sort of a column is ascending.
    KeyListSort sort_{-1, kSortDescending};
};

} // namespace kestrum::app

// CEditGidPro: the key-management dialog of /editpro. Beside the five-column key list it keeps a tree of
// folders, each holding a set of groups; rows are dragged onto folders, folders are made, renamed and
// deleted, and the tree is stored in Default groupTreeInfo after every change.
#pragma once

#include <QPoint>
#include <functional>
#include <map>
#include <set>

#include "app/key_list/key_list_sort.h"
#include "ui/kestrum_dialog.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrum::app {

class CEditListCtrlPro;

// The folder after `item` in pre-order: its first child, else the next sibling of the item or of its nearest
// ancestor that has one; nullptr after the last folder.
QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* item);

// The member-key dialog for one slot, run from button 1077.
using MemberKeyRunner = std::function<void(std::size_t slot)>;

class CEditGidPro : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 174;
    static constexpr int kGroupList = 1016;
    static constexpr int kFolderTree = 1105;
    static constexpr int kEdit = 1017;
    static constexpr int kDelete = 1018;
    static constexpr int kMemberKey = 1077;
    static constexpr int kNewFolder = 1098;
    static constexpr int kDeleteFolder = 1099;

    explicit CEditGidPro(QWidget* parent = nullptr);

    CEditListCtrlPro& groupList() { return *groupList_; }
    QTreeWidget& folderTree() { return *folderTree_; }
    const std::map<int, std::set<int>>& folderMembers() const { return folderMembers_; }
    const KeyListSort& sortState() const { return sort_; }
    // Empty: the real member-key dialog.
    void setMemberKeyRunner(MemberKeyRunner runner) { memberKey_ = std::move(runner); }

    // The tree and the memberships from groupTreeInfo; a value that reads back empty gives one folder with
    // every group. A group that no folder holds joins the first folder, so that every group can be found.
    void ReadGroupTree();
    void WriteGroupTree();
    // The list shows the groups of the folder with this key.
    void FillFolderList(int key);

    // The end of a row's drag at this point on the screen: onto a folder of the tree, or nowhere.
    void DropRowAt(int row, const QPoint& globalPoint);

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrentFolder();
    void DropRowOnFolder(int row, QTreeWidgetItem& target);
    void NewFolder();
    void DeleteFolder();
    void DeleteGroup();
    void RunMemberKey();
    bool HandleListMouse(QEvent* event);
    void EndDrag(const QPoint& globalPoint);
    int NextFolderKey() const;

    CEditListCtrlPro* groupList_ = nullptr;
    QTreeWidget* folderTree_ = nullptr;
    KeyListSort sort_{-1, kSortDescending};
    std::map<int, std::set<int>> folderMembers_;
    MemberKeyRunner memberKey_;
    // The drag of a row: where the press was, which row, and the image that follows the cursor.
    int pressRow_ = -1;
    QPoint dragPoint;
    bool dragging_ = false;
    int dragRow = -1;
    QLabel* dragImage = nullptr;
};

} // namespace kestrum::app

/*
 * Builds the /editpro dialog, with a folder tree on the left, the key list on the right and
 * buttons below. InitDialog reads the stored tree once. folderMembers_ maps each tree item's key,
 * kept in the item's user-role data, to its set of group slots. Each user edit (rename, new or
 * deleted folder, drop, deleted group) writes the whole tree back through WriteGroupTree. Choosing
 * a folder refills the list through ShowCurrentFolder and FillFolderList. A filter on the list's
 * viewport drags rows: it shows a grabbed image of the row and, on release, drops the row's slot
 * onto the folder under the cursor.
 */
#include "app/edit_gid/edit_gid_pro.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "app/edit_gid/delete_selected_group.h"
#include "app/edit_gid/group_tree_info.h"
#include "app/key_list/edit_selected_group.h"
#include "app/key_list/key_list_ctrl.h"
#include "app/key_list/key_list_rows.h"
#include "app/member_key/add_member_dlg_pro.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::app {

namespace {

// Folder keys live under this role in column 0, apart from the shown name, so renaming a folder
// never changes its key.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kMaxFolderNameUnits = 255;

// -1 stands for no item.
int KeyOf(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kKeyRole).toInt() : -1;
}

// Every folder is editable in place; the edit triggers set on the tree decide when editing starts.
QTreeWidgetItem* MakeFolder(const QString& name, int key) {
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, kKeyRole, key);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// A folder keeps its name when the new one is empty: a folder without a name could not be told apart,
// and its stored record would end the stored text.
class FolderNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only a line edit gets the length cap; any other editor is returned as the base delegate made
    // it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setMaxLength(kMaxFolderNameUnits);
        }
        return editor;
    }

    // Returning without writing leaves the item's old text, so no itemChanged fires and the stored
    // tree is not rewritten.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit != nullptr && edit->text().isEmpty()) {
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// Hands the list's mouse events to the dialog, which drags rows onto folders.
class ListMouseFilter : public QObject {
public:
    ListMouseFilter(QObject* parent, std::function<bool(QEvent*)> handle)
        : QObject(parent), handle_(std::move(handle)) {}

protected:
    // True from handle_ swallows the event before the list sees it; false lets the list handle it
    // as usual.
    bool eventFilter(QObject*, QEvent* event) override { return handle_(event); }

private:
    std::function<bool(QEvent*)> handle_;
};

// Pre-order: the item's own key first, then each child's subtree. It finds every key in use and
// every key that a deleted folder takes with it.
void CollectKeys(const QTreeWidgetItem& item, std::vector<int>& keys) {
    keys.push_back(KeyOf(&item));
    for (int i = 0; i < item.childCount(); ++i) {
        CollectKeys(*item.child(i), keys);
    }
}

} // namespace

// Climbs from the item upward, trying the index after the current one among its siblings;
// top-level items are counted by the tree. The first index that exists is returned. Example: in
// A{B{C}}, D, C and B have no next sibling, and A's next index 1 at top level gives D. The item
// must be in a tree.
QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* item) {
    if (item->childCount() > 0) {
        return item->child(0);
    }
    for (QTreeWidgetItem* at = item; at != nullptr; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        QTreeWidget* tree = at->treeWidget();
        const int next = (parent != nullptr ? parent->indexOfChild(at) : tree->indexOfTopLevelItem(at)) + 1;
        if (next < (parent != nullptr ? parent->childCount() : tree->topLevelItemCount())) {
            return parent != nullptr ? parent->child(next) : tree->topLevelItem(next);
        }
    }
    return nullptr;
}

// Builds the widgets at fixed dialog-unit rectangles and wires the signals; nothing is read from
// storage until InitDialog.
CEditGidPro::CEditGidPro(QWidget* parent) : ui::KestrumDialog(kTemplate, 426, 244, Keys::SwallowEnterEscape, parent) {
    using ui::TemplateText;
    auto* box = new QGroupBox(TemplateText(kTemplate, "listGroup"), this);
    box->setGeometry(DluToPixels(QRect(7, 5, 412, 208)));
    auto* treeLabel = new QLabel(TemplateText(kTemplate, "treeLabel"), this);
    treeLabel->setGeometry(DluToPixels(QRect(14, 17, 120, 9)));
    folderTree_ = new QTreeWidget(this);
    folderTree_->setObjectName(QString::number(kFolderTree));
    folderTree_->setGeometry(DluToPixels(QRect(14, 27, 120, 161)));
    folderTree_->setHeaderHidden(true);
    folderTree_->setColumnCount(1);
    folderTree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The delegate is parented to the tree, so it lives as long as the tree.
    folderTree_->setItemDelegate(new FolderNameDelegate(folderTree_));
    // The box's title names the list; a label above it would say "Key list" a second time.
    groupList_ = new CEditListCtrlPro(this);
    groupList_->setObjectName(QString::number(kGroupList));
    groupList_->setGeometry(DluToPixels(QRect(140, 17, 272, 189)));
    // Named outright: a list's accessible name does not come from a label's buddy.
    folderTree_->setAccessibleName(treeLabel->text());
    groupList_->setAccessibleName(box->title());
    AddButton(kNewFolder, TemplateText(kTemplate, kNewFolder), QRect(14, 192, 58, 14), false);
    AddButton(kDeleteFolder, TemplateText(kTemplate, kDeleteFolder), QRect(76, 192, 58, 14), false);
    AddButton(kMemberKey, TemplateText(kTemplate, kMemberKey), QRect(150, 222, 70, 14), false);
    AddButton(kEdit, TemplateText(kTemplate, kEdit), QRect(255, 222, 50, 14), false);
    AddButton(kDelete, TemplateText(kTemplate, kDelete), QRect(310, 222, 50, 14), false);
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(369, 222, 50, 14), false);

    SortOnHeaderClicks(*groupList_, sort_);
    // A double-click on a row takes the same path as the Edit button.
    connect(groupList_, &QTreeWidget::itemDoubleClicked, this, [this] { OnCommand(kEdit); });
    connect(folderTree_, &QTreeWidget::currentItemChanged, this, [this] { ShowCurrentFolder(); });
    // Any item change, including a rename that the delegate commits, rewrites the whole stored
    // tree. Code that adds items blocks this signal with QSignalBlocker so that a half-built tree
    // is never written.
    connect(folderTree_, &QTreeWidget::itemChanged, this, [this] { WriteGroupTree(); });
    // The filter watches the viewport, where the list's mouse events arrive, not the list itself.
    groupList_->viewport()->installEventFilter(
        new ListMouseFilter(this, [this](QEvent* event) { return HandleListMouse(event); }));
}

// Order matters. The columns and sort arrow are set before any row is added, and ReadGroupTree
// fills folderMembers_ before FillFolderList(0) shows key 0. Making the first top-level folder
// current afterwards lets ShowCurrentFolder show that folder once the current item changes.
bool CEditGidPro::InitDialog() {
    SetCaptionText(ui::TemplateText(kTemplate, "caption"));
    groupList_->SetColumns(ProKeyListColumns());
    ShowSortArrow(*groupList_, sort_);
    ReadGroupTree();
    FillFolderList(0);
    ui::RestoreWindowRect(*this);
    if (folderTree_->topLevelItemCount() > 0) {
        folderTree_->setCurrentItem(folderTree_->topLevelItem(0));
    }
    return true;
}

// Only the window rectangle is saved here, since the tree was already written at each edit.
void CEditGidPro::OnDestroy() {
    ui::SaveWindowRectOf(*this);
}

void CEditGidPro::ReadGroupTree() {
    // Keeps clear() and the additions from firing itemChanged and currentItemChanged, which would
    // rewrite storage or refill the list while the tree is half built.
    const QSignalBlocker quiet(folderTree_);
    folderTree_->clear();
    folderMembers_.clear();
    const GroupTree folders = ParseGroupTree(ReadStoredGroupTree());
    std::vector<QTreeWidgetItem*> items;
    // Keys are positions in the parsed list. ParseGroupTree places each folder after its parent,
    // so items[parent] already exists when a child is added.
    for (std::size_t key = 0; key < folders.size(); ++key) {
        const TreeFolder& folder = folders[key];
        QTreeWidgetItem* item = MakeFolder(QString::fromStdU16String(folder.name), static_cast<int>(key));
        if (folder.parent >= 0) {
            items[static_cast<std::size_t>(folder.parent)]->addChild(item);
        } else {
            folderTree_->addTopLevelItem(item);
        }
        items.push_back(item);
        folderMembers_[static_cast<int>(key)] = folder.members;
    }
    // Memberships are checked against slots 0 to used - 1 of the group table.
    const int used = static_cast<int>(core::CountUsedSlots());
    // When nothing readable is stored, one default folder with key 0 stands in, so topLevelItem(0)
    // below always exists.
    if (items.empty()) {
        folderTree_->addTopLevelItem(MakeFolder(ui::TemplateText(kTemplate, "defaultFolder"), 0));
        folderMembers_[0].clear();
    }
    // Slots that no folder holds join the first top-level folder, and slots at or above used stay
    // where they are. Example: with used = 4 and folders holding {0} and {2}, slots 1 and 3 join
    // the first folder.
    std::set<int>& first = folderMembers_[KeyOf(folderTree_->topLevelItem(0))];
    for (int slot = 0; slot < used; ++slot) {
        const bool held = std::any_of(folderMembers_.begin(), folderMembers_.end(),
                                      [slot](const auto& entry) { return entry.second.contains(slot); });
        if (!held) {
            first.insert(slot);
        }
    }
    folderTree_->expandAll();
}

// Walks the tree in pre-order with NextTreeItem, so each parent is written before its children. A
// parent's new list index is looked up in written, and a root's null parent is never in that map,
// which gives -1. A folder with no entry in folderMembers_ is written with no members. An empty
// tree writes an empty value, which the next ReadGroupTree turns back into one default folder.
void CEditGidPro::WriteGroupTree() {
    GroupTree folders;
    std::map<const QTreeWidgetItem*, int> written;
    for (QTreeWidgetItem* item = folderTree_->topLevelItem(0); item != nullptr; item = NextTreeItem(item)) {
        const auto parent = written.find(item->parent());
        const auto members = folderMembers_.find(KeyOf(item));
        folders.push_back({parent != written.end() ? parent->second : -1, item->text(0).toStdU16String(),
                           members != folderMembers_.end() ? members->second : std::set<int>{}});
        written[item] = static_cast<int>(folders.size()) - 1;
    }
    WriteStoredGroupTree(FormatGroupTree(folders));
}

// Rows are appended in ascending slot order; a member slot at or above CountUsedSlots gets no row.
void CEditGidPro::FillFolderList(int key) {
    groupList_->DeleteAllRows();
    const std::set<int>& members = folderMembers_[key];
    const std::size_t used = core::CountUsedSlots();
    for (std::size_t slot = 0; slot < used; ++slot) {
        if (members.contains(static_cast<int>(slot))) {
            AppendGroupRow(*groupList_, slot);
        }
    }
    groupList_->SelectRow(0);
}

// With no current folder the list is emptied, so no folder's groups are left on show.
void CEditGidPro::ShowCurrentFolder() {
    const QTreeWidgetItem* current = folderTree_->currentItem();
    if (current == nullptr) {
        groupList_->DeleteAllRows();
        return;
    }
    FillFolderList(KeyOf(current));
}

void CEditGidPro::OnCommand(int id) {
    switch (id) {
    case kEdit:
        // The callback rebuilds the list from the current folder after an edit.
        EditSelectedGroup(*this, *groupList_, [this] { ShowCurrentFolder(); });
        break;
    case kDelete:
        DeleteGroup();
        break;
    case kMemberKey:
        RunMemberKey();
        break;
    case kNewFolder:
        NewFolder();
        break;
    case kDeleteFolder:
        DeleteFolder();
        break;
    default:
        KestrumDialog::OnCommand(id);
        break;
    }
}

void CEditGidPro::DeleteGroup() {
    // The slot is read before the deletion, because rows and slots shift once the group leaves the
    // table.
    const int row = groupList_->selectedRow();
    if (row < 0) {
        return;
    }
    const int slot = static_cast<int>(groupList_->slotOfRow(row));
    DeleteSelectedGroup(*this, *groupList_, [this, slot] {
        // Memberships are slots: the later groups moved down one.
        for (auto& [key, members] : folderMembers_) {
            // Example: deleting slot 0 turns a folder's {0, 3} into {2}.
            FollowRemovedSlot(members, slot);
        }
        WriteGroupTree();
        ShowCurrentFolder();
    });
}

void CEditGidPro::RunMemberKey() {
    const int row = groupList_->selectedRow();
    if (row < 0) {
        return;
    }
    const std::size_t slot = groupList_->slotOfRow(row);
    // A runner set with setMemberKeyRunner stands in for the real dialog.
    if (memberKey_) {
        memberKey_(slot);
    } else {
        RunAddMemberDlgPro(slot);
    }
}

// Takes the greatest key from both folderMembers_ and every item in the tree, plus one. Example:
// keys 0, 1 and 4 give 5.
int CEditGidPro::NextFolderKey() const {
    // One above every key in use, so that a new folder never shows another folder's groups.
    int next = 0;
    for (const auto& entry : folderMembers_) {
        next = std::max(next, entry.first + 1);
    }
    std::vector<int> keys;
    for (int i = 0; i < folderTree_->topLevelItemCount(); ++i) {
        CollectKeys(*folderTree_->topLevelItem(i), keys);
    }
    for (const int key : keys) {
        next = std::max(next, key + 1);
    }
    return next;
}

// Adds the folder under the current folder, or as a root when none is current. The blocker keeps
// itemChanged from writing before the item is placed, and WriteGroupTree then writes once. Editing
// starts last, so the chosen name is committed through the delegate and itemChanged.
void CEditGidPro::NewFolder() {
    const int key = NextFolderKey();
    QTreeWidgetItem* folder = MakeFolder(ui::TemplateText(kTemplate, "newFolder"), key);
    folderMembers_[key].clear();
    {
        const QSignalBlocker quiet(folderTree_);
        if (QTreeWidgetItem* parent = folderTree_->currentItem()) {
            parent->addChild(folder);
            parent->setExpanded(true);
        } else {
            folderTree_->addTopLevelItem(folder);
        }
    }
    // The new folder becomes current, so the list shows its empty set of groups.
    folderTree_->setCurrentItem(folder);
    WriteGroupTree();
    folderTree_->editItem(folder);
}

// Deleting the item deletes its whole subtree, so the subtree's keys are collected first and their
// memberships dropped. Groups that only those folders held join the first folder at the next
// ReadGroupTree.
void CEditGidPro::DeleteFolder() {
    QTreeWidgetItem* folder = folderTree_->currentItem();
    if (folder == nullptr) {
        return;
    }
    std::vector<int> keys;
    CollectKeys(*folder, keys);
    delete folder;
    for (const int key : keys) {
        folderMembers_.erase(key);
    }
    WriteGroupTree();
    ShowCurrentFolder();
}

// A drop outside the tree's viewport, or on empty space inside it, does nothing.
void CEditGidPro::DropRowAt(int row, const QPoint& globalPoint) {
    QWidget* viewport = folderTree_->viewport();
    const QPoint point = viewport->mapFromGlobal(globalPoint);
    if (!viewport->rect().contains(point)) {
        return;
    }
    if (QTreeWidgetItem* target = folderTree_->itemAt(point)) {
        DropRowOnFolder(row, *target);
    }
}

// The row is checked against the list because it was recorded at press time. The slot joins the
// target folder. When the target is not the folder on show, the slot also leaves the shown folder
// and its row is removed, so the drag moves the group. A drop on the shown folder changes nothing,
// since the set ignores a duplicate.
void CEditGidPro::DropRowOnFolder(int row, QTreeWidgetItem& target) {
    if (row < 0 || row >= groupList_->rowTotal()) {
        return;
    }
    const int slot = static_cast<int>(groupList_->slotOfRow(row));
    const int targetKey = KeyOf(&target);
    const int shownKey = KeyOf(folderTree_->currentItem());
    folderMembers_[targetKey].insert(slot);
    if (targetKey != shownKey) {
        folderMembers_[shownKey].erase(slot);
        groupList_->RemoveRow(row);
    }
    WriteGroupTree();
}

// A press records the row and point and lets the list select as usual. A move with the left button
// held, by at least the platform's drag distance in Manhattan length, starts the drag; for
// example, a move of (3, 4) counts as 7. The release ends the drag. Events during a drag return
// true, so the list does not also act on them.
bool CEditGidPro::HandleListMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* viewport = groupList_->viewport();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = groupList_->indexAt(mouse->position().toPoint());
            pressRow_ = index.isValid() ? index.row() : -1;
            dragPoint = mouse->position().toPoint();
        }
        return false;
    case QEvent::MouseMove:
        if (dragging_) {
            dragImage->move(mapFromGlobal(mouse->globalPosition().toPoint()));
            return true;
        }
        if (pressRow_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - dragPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // The image spans from the row's first column cell to its last, so it covers the row's
            // full width.
            const QRect rowRect = groupList_->visualRect(groupList_->model()->index(pressRow_, 0))
                                      .united(groupList_->visualRect(
                                          groupList_->model()->index(pressRow_, groupList_->columnTotal() - 1)));
            dragImage = new QLabel(this);
            dragImage->setPixmap(viewport->grab(rowRect));
            dragImage->adjustSize();
            // The image ignores the mouse, so move and release events still reach the grabbing
            // viewport.
            dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
            dragImage->move(mapFromGlobal(mouse->globalPosition().toPoint()));
            dragImage->show();
            dragImage->raise();
            dragging_ = true;
            dragRow = pressRow_;
            // The grab keeps move and release events coming to the list's viewport while the
            // cursor is over the tree or outside the list.
            viewport->grabMouse();
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        // Cleared on every release, so a later move without a new press cannot start a drag.
        pressRow_ = -1;
        if (dragging_ && mouse->button() == Qt::LeftButton) {
            EndDrag(mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The grab is released and the image deleted before the drop. dragRow is passed to DropRowAt
// before it is cleared.
void CEditGidPro::EndDrag(const QPoint& globalPoint) {
    groupList_->viewport()->releaseMouse();
    delete dragImage;
    dragImage = nullptr;
    dragging_ = false;
    DropRowAt(dragRow, globalPoint);
    dragRow = -1;
}

bool CEditGidPro::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Escape end the editing of a folder name; elsewhere in the dialog they do nothing.
    // (The filter runs from the first child on, before the tree exists.)
    if (auto* widget = qobject_cast<QWidget*>(watched);
        widget != nullptr && folderTree_ != nullptr && widget->parentWidget() == folderTree_->viewport()) {
        return QDialog::eventFilter(watched, event);
    }
    return KestrumDialog::eventFilter(watched, event);
}

} // namespace kestrum::app

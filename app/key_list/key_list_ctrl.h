// CEditListCtrl and CEditListCtrlPro: the report lists of groups in the key-management, member-key and
// backup dialogs. Each row stands for one group-table slot (its item data) and carries the two date
// flags that the drawing reads; the flags travel with their row through sorts and removals.
#pragma once

#include <QPixmap>
#include <QStringList>
#include <QTreeWidget>
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace kestrum::app {

// One column: its header text (a string number), its width in pixels, and the texts of the string table
// its cells show (0 for none), which widen it where the width would cut them.
struct KeyListColumn {
    int headerString;
    int width;
    std::array<int, 3> cellStrings{};
};

// Name, date B and notes: the key list of the plain key-management and backup dialogs.
std::span<const KeyListColumn> PlainKeyListColumns();
// Name, authority, date A, date B and notes: the key list of the group tree dialog.
std::span<const KeyListColumn> ProKeyListColumns();

class CEditListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CEditListCtrl(QWidget* parent = nullptr);

    // Replaces the columns (all left-aligned) and empties the list. A column is at least as wide as its
    // header and the texts of the string table it shows.
    void SetColumns(std::span<const KeyListColumn> columns);
    int columnTotal() const { return columnCount(); }

    // Rows drawn by the key list's own colour rule (the default), or by the style (a list with check boxes).
    void SetOwnerDrawn(bool ownerDrawn);

    // Appends a row for `slot` with these cell texts; both date flags start at 1. Returns its row.
    int AppendRow(std::size_t slot, const QStringList& cells, int image = 0);
    void RemoveRow(int row);
    // LVM_DELETEALLITEMS.
    void DeleteAllRows();

    int rowTotal() const { return topLevelItemCount(); }
    // The row's item data; the row must exist.
    std::size_t slotOfRow(int row) const;
    // The slots from the top row down.
    std::vector<std::size_t> RowSlots() const;
    // The first row whose item data is `slot`; -1 when none.
    int FindRowOfSlot(std::size_t slot) const;
    // The cell's text; empty for a row or column that does not exist.
    QString cellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    int imageOfRow(int row) const;

    // The selected row, -1 when none.
    int selectedRow() const;
    // Selects the row and makes it the focused one; nothing for a row that does not exist.
    void SelectRow(int row);

    // The row's date flags from a CheckGroupDates result; any other value leaves them as they were.
    void SetRowDates(int row, int checkResult);
    bool dateAValid(int row) const;
    bool dateBValid(int row) const;

    // Puts the rows in the order that `before` (true when the first row belongs above the second) gives,
    // keeping the order of rows it holds equal. Selection, focus and check marks stay with their rows.
    void ReorderRows(const std::function<bool(int firstRow, int secondRow)>& before);

    // True for CEditListCtrlPro: column 1 starts after the image, which administrator rows show.
    virtual bool DrawsRowImage() const { return false; }
    // The 12 x 12 image of administrator rows.
    static const QPixmap& AdministratorImage();

private:
    QTreeWidgetItem* itemAt(int row) const;
};

class CEditListCtrlPro : public CEditListCtrl {
    Q_OBJECT

public:
    explicit CEditListCtrlPro(QWidget* parent = nullptr);
    bool DrawsRowImage() const override { return true; }
};

} // namespace kestrum::app

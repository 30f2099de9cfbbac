/*
 * Implements the key list on QTreeWidget. Each top-level item is a row whose column-0 item data
 * holds the group-table slot, the two date flags and the image flag under custom roles. The
 * delegate reads those roles at paint time and asks ChooseCellColours for each cell, so changing a
 * flag needs only a repaint, not new text. KeyListHeader flips the sort arrow, SetColumns sizes
 * the columns from string-table texts, and row access goes through itemAt, so a row index out of
 * range does nothing. ReorderRows moves the items themselves rather than rewriting them, so the
 * roles travel with their rows.
 */
#include "app/key_list/key_list_ctrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <array>

#include "app/key_list/cell_colours.h"
#include "core/groups/group_dates.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

// All four roles are stored on column 0 only; the delegate reads them through siblingAtColumn(0)
// for every cell of the row.
constexpr int kSlotRole = Qt::UserRole;
constexpr int kDateARole = Qt::UserRole + 1;
constexpr int kDateBRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kImageSize = 12;
constexpr int kLabelInset = 2;
constexpr int kImageColumn = 1;
constexpr QRgb kGridLine = qRgb(208, 208, 208);

constexpr int kNoTimeLimitString = 155;
// Each entry is the header string, the minimum width in pixels, and up to three cell strings: the
// date columns list the no-time-limit text and the authority column its three names, so SetColumns
// can widen the column to fit them.
constexpr std::array<KeyListColumn, 3> kPlainColumns{{{146, 160}, {148, 110, {kNoTimeLimitString}}, {150, 310}}};
constexpr std::array<KeyListColumn, 5> kProColumns{{{146, 154},
                                                    {147, 55, {152, 153, 154}},
                                                    {148, 110, {kNoTimeLimitString}},
                                                    {149, 110, {kNoTimeLimitString}},
                                                    {150, 154}}};
// Room beside a cell's text: the label insets and a pixel of air.
constexpr int kCellTextRoom = 2 * kLabelInset + 2;
// Room beside a header's text: the section's margins as the style draws them.
constexpr int kHeaderTextRoom = 12;

// One line of text with the fonts that stand in for glyphs the list's font lacks (Japanese in a Latin
// font), the grid line and a pixel of air: no row cuts its glyphs, whatever script its first row is in.
int RowHeightFor(const QFont& font) {
    // The sample mixes Latin letters with an ascender and a descender and non-Latin characters, so
    // the fallback fonts add their height to the line.
    QTextLayout layout(QStringLiteral("Ag\u6f22\u5b57\u3042"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Rounded up and plus 2 for the grid line and the pixel of air; for example a 15.3-pixel line
    // gives 18.
    return qCeil(line.height()) + 2;
}

// Rows of the style's drawing, as tall as RowHeightFor asks.
class KeyListRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Never shorter than the style's own hint.
        size.setHeight(std::max(size.height(), RowHeightFor(option.font)));
        return size;
    }
};

// The owner drawing of a row: every cell filled and written in the colours the row's state gives.
class KeyListDelegate : public KeyListRows {
public:
    explicit KeyListDelegate(CEditListCtrl& list) : KeyListRows(&list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The flags come from column 0 whatever column is painted, so every cell of a row shares
        // them.
        const QModelIndex first = index.siblingAtColumn(0);
        const SystemColours system{list_.palette().color(QPalette::Base).rgb(),
                                   list_.palette().color(QPalette::Text).rgb()};
        // Selection comes from the paint option's state, not from the item.
        const CellColours colours =
            ChooseCellColours(system, (option.state & QStyle::State_Selected) != 0, first.data(kDateARole).toBool(),
                              first.data(kDateBRole).toBool(), index.column());
        painter->save();
        painter->fillRect(option.rect, QColor::fromRgb(colours.fill));
        // The grid is drawn on the right and bottom edge of each cell, so neighbouring cells share
        // one line between them.
        painter->setPen(QColor::fromRgb(kGridLine));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        QRect label = option.rect.adjusted(kLabelInset, 0, -kLabelInset, 0);
        // Only the pro list reserves the image room, and it reserves it in column 1 of every row,
        // so the texts line up whether or not the image is drawn.
        if (list_.DrawsRowImage() && index.column() == kImageColumn) {
            if (first.data(kImageRole).toInt() != 0) {
                painter->drawPixmap(label.topLeft(), CEditListCtrl::AdministratorImage());
            }
            label.setLeft(label.left() + kImageSize);
        }
        painter->setPen(QColor::fromRgb(colours.text));
        painter->setFont(option.font);
        // Clipping keeps a long text inside its cell instead of spilling over the grid.
        painter->setClipRect(label);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        // Restores pen, font and clip for the next cell.
        painter->restore();
    }

private:
    CEditListCtrl& list_;
};

// The header's arrow points up over a column sorted ascending and down over one sorted descending. (Qt's
// header draws them the other way round.)
class KeyListHeader : public QHeaderView {
public:
    explicit KeyListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // Only sections that show an indicator are touched; their direction is set from the
        // header's sort order in place of Qt's choice.
        if (option->sortIndicator != QStyleOptionHeader::None) {
            option->sortIndicator =
                sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
        }
    }
};

QPixmap MakeAdministratorImage() {
    // A small key: a ring and a bit, on a transparent ground.
    QPixmap image(kImageSize, kImageSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor gold(196, 150, 20);
    painter.setPen(QPen(gold, 1.6));
    painter.drawEllipse(QRectF(1, 1, 5, 5));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(8.5, 8.5), QPointF(10.5, 6.5));
    return image;
}

} // namespace

std::span<const KeyListColumn> PlainKeyListColumns() {
    return kPlainColumns;
}

std::span<const KeyListColumn> ProKeyListColumns() {
    return kProColumns;
}

CEditListCtrl::CEditListCtrl(QWidget* parent) : QTreeWidget(parent) {
    // Replaces the standard header so the sort arrows use KeyListHeader's direction.
    setHeader(new KeyListHeader(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // The row's own drawing is the whole look: a focus frame across the row would tint the colours it chose.
    setAllColumnsShowFocus(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt never sorts the rows by itself; ReorderRows puts them in order.
    setSortingEnabled(false);
    // Clickable sections still emit their click signals with sorting off.
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    // No stretch, so the widths SetColumns sets are kept.
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // KeyListDelegate is the default drawing.
    SetOwnerDrawn(true);
}

void CEditListCtrl::SetColumns(std::span<const KeyListColumn> columns) {
    // clear() drops every row as well, so rows must be appended after the columns are set.
    clear();
    QStringList headers;
    for (const KeyListColumn& column : columns) {
        headers << ui::LoadString(column.headerString);
    }
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(headers);
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics headerFont = header()->fontMetrics();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        // For example a header text 50 pixels wide gives 62, so a column given width 55 becomes 62
        // wide.
        int width = std::max(columns[i].width, headerFont.horizontalAdvance(headers[column]) + kHeaderTextRoom);
        // Image room is added only for column 1 of the pro list.
        const int image = DrawsRowImage() && column == kImageColumn ? kImageSize : 0;
        for (const int id : columns[i].cellStrings) {
            // 0 marks an unused entry of cellStrings.
            if (id != 0) {
                width = std::max(width, cells.horizontalAdvance(ui::LoadString(id)) + image + kCellTextRoom);
            }
        }
        setColumnWidth(column, width);
    }
}

void CEditListCtrl::SetOwnerDrawn(bool ownerDrawn) {
    // The old delegate is deleted only after the new one is installed, so the view never holds a
    // freed delegate.
    QAbstractItemDelegate* previous = itemDelegate();
    setItemDelegate(ownerDrawn ? static_cast<QAbstractItemDelegate*>(new KeyListDelegate(*this))
                               : new KeyListRows(this));
    delete previous;
}

int CEditListCtrl::AppendRow(std::size_t slot, const QStringList& cells, int image) {
    auto* item = new QTreeWidgetItem(cells);
    // The slot is stored as qulonglong, the type the QVariant round trip in slotOfRow reads back.
    item->setData(0, kSlotRole, static_cast<qulonglong>(slot));
    // Both dates count as valid until SetRowDates says otherwise.
    item->setData(0, kDateARole, true);
    item->setData(0, kDateBRole, true);
    item->setData(0, kImageRole, image);
    addTopLevelItem(item);
    // The row was added last, so its index is the count minus one.
    return topLevelItemCount() - 1;
}

void CEditListCtrl::RemoveRow(int row) {
    // takeTopLevelItem gives nullptr for a row out of range, so nothing is deleted.
    delete takeTopLevelItem(row);
}

void CEditListCtrl::DeleteAllRows() {
    QTreeWidget::clear();
}

QTreeWidgetItem* CEditListCtrl::itemAt(int row) const {
    // Every accessor below relies on this bound check, which returns nullptr outside 0 to count
    // minus one.
    return row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
}

std::size_t CEditListCtrl::slotOfRow(int row) const {
    const QTreeWidgetItem* item = itemAt(row);
    // A missing row gives 0, the same value as the first slot, so the result says nothing for a
    // row that does not exist.
    return item != nullptr ? static_cast<std::size_t>(item->data(0, kSlotRole).toULongLong()) : 0;
}

std::vector<std::size_t> CEditListCtrl::RowSlots() const {
    std::vector<std::size_t> rowSlots;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        rowSlots.push_back(slotOfRow(row));
    }
    return rowSlots;
}

int CEditListCtrl::FindRowOfSlot(std::size_t slot) const {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        // Linear scan; when several rows hold the slot, the topmost one wins.
        if (slotOfRow(row) == slot) {
            return row;
        }
    }
    return -1;
}

QString CEditListCtrl::cellText(int row, int column) const {
    const QTreeWidgetItem* item = itemAt(row);
    if (item == nullptr || column < 0 || column >= columnCount()) {
        return {};
    }
    return item->text(column);
}

void CEditListCtrl::SetCellText(int row, int column, const QString& text) {
    // A row or column that does not exist is ignored without notice.
    if (QTreeWidgetItem* item = itemAt(row); item != nullptr && column >= 0 && column < columnCount()) {
        item->setText(column, text);
    }
}

int CEditListCtrl::imageOfRow(int row) const {
    const QTreeWidgetItem* item = itemAt(row);
    return item != nullptr ? item->data(0, kImageRole).toInt() : 0;
}

int CEditListCtrl::selectedRow() const {
    // The first selected item from the top; with single selection there is at most one.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected()) {
            return row;
        }
    }
    return -1;
}

void CEditListCtrl::SelectRow(int row) {
    if (QTreeWidgetItem* item = itemAt(row)) {
        // setCurrentItem moves the focus, and setSelected then makes sure the row is selected.
        setCurrentItem(item);
        item->setSelected(true);
    }
}

void CEditListCtrl::SetRowDates(int row, int checkResult) {
    QTreeWidgetItem* item = itemAt(row);
    if (item == nullptr) {
        return;
    }
    // Only the four CheckGroupDates results change the flags; for example kDateBPassed leaves date
    // A valid and clears date B, and kBothDatesPassed clears both.
    switch (checkResult) {
    case core::kDatesValid:
    case core::kDateAPassed:
    case core::kDateBPassed:
    case core::kBothDatesPassed:
        item->setData(0, kDateARole, checkResult != core::kDateAPassed && checkResult != core::kBothDatesPassed);
        item->setData(0, kDateBRole, checkResult != core::kDateBPassed && checkResult != core::kBothDatesPassed);
        break;
    default:
        break;
    }
}

bool CEditListCtrl::dateAValid(int row) const {
    const QTreeWidgetItem* item = itemAt(row);
    return item != nullptr && item->data(0, kDateARole).toBool();
}

bool CEditListCtrl::dateBValid(int row) const {
    const QTreeWidgetItem* item = itemAt(row);
    return item != nullptr && item->data(0, kDateBRole).toBool();
}

void CEditListCtrl::ReorderRows(const std::function<bool(int firstRow, int secondRow)>& before) {
    // Starts from the identity order 0 to n-1, so `before` is always called with the rows' indices
    // from before the sort.
    std::vector<int> order(static_cast<std::size_t>(topLevelItemCount()));
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    // stable_sort keeps rows that `before` holds equal in their old order.
    std::stable_sort(order.begin(), order.end(), before);
    // The current and selected items are noted first, because taking the items out loses the
    // selection.
    QTreeWidgetItem* current = currentItem();
    std::vector<QTreeWidgetItem*> selected;
    std::vector<QTreeWidgetItem*> items;
    for (const int row : order) {
        items.push_back(topLevelItem(row));
        if (items.back()->isSelected()) {
            selected.push_back(items.back());
        }
    }
    // Items are taken, not deleted, so their data and check states move with them.
    while (topLevelItemCount() > 0) {
        takeTopLevelItem(0);
    }
    for (QTreeWidgetItem* item : items) {
        addTopLevelItem(item);
    }
    if (current != nullptr) {
        // NoUpdate restores the focus without touching the selection, which the loop below
        // rebuilds.
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    for (QTreeWidgetItem* item : selected) {
        item->setSelected(true);
    }
}

const QPixmap& CEditListCtrl::AdministratorImage() {
    // Drawn on the first call and reused afterwards.
    static const QPixmap image = MakeAdministratorImage();
    return image;
}

CEditListCtrlPro::CEditListCtrlPro(QWidget* parent) : CEditListCtrl(parent) {}

} // namespace kestrum::app

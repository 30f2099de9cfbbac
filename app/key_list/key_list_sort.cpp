/*
 * Orders the rows of a key list by the text of one column and keeps the header's sort arrow in
 * step. A header click goes through ChooseSortColumn to update the shared KeyListSort, then
 * SortGroupRows reorders the rows, RefreshRowDates puts the date flags back on the moved rows, and
 * ShowSortArrow redraws the arrow.
 */
#include "app/key_list/key_list_sort.h"

#include <QHeaderView>
#include <vector>

#include "app/key_list/key_list_ctrl.h"
#include "app/key_list/key_list_rows.h"

namespace kestrum::app {

int CompareRowTexts(const QString& first, const QString& second, int sortMode) {
    // Descending swaps the operands rather than negating a result, so the tie rules below hold in
    // both directions.
    const QString& left = sortMode == kSortDescending ? second : first;
    const QString& right = sortMode == kSortDescending ? first : second;
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = left[i].unicode();
        const char16_t b = right[i].unicode();
        if (a != b) {
            // A plain unit compare, so 'B' (0x42) sorts before 'a' (0x61).
            return a < b ? -1 : 1;
        }
    }
    if (left.size() == right.size()) {
        return 0;
    }
    // A prefix sorts first: "ab" against "abc" gives -1 ascending and 1 descending.
    return left.size() < right.size() ? -1 : 1;
}

int CompareGroupRows(std::size_t firstSlot, std::size_t secondSlot, const CEditListCtrl& list,
                     const KeyListSort& sort) {
    return CompareRowTexts(list.cellText(list.FindRowOfSlot(firstSlot), sort.sortItem),
                           list.cellText(list.FindRowOfSlot(secondSlot), sort.sortItem), sort.sortMode);
}

void SortGroupRows(CEditListCtrl& list, const KeyListSort& sort) {
    // The texts once per row: the same order as CompareGroupRows gives, without a search per comparison.
    std::vector<QString> texts;
    for (int row = 0; row < list.rowTotal(); ++row) {
        texts.push_back(list.cellText(row, sort.sortItem));
    }
    // The lambda's indices pick from texts, which was filled by row number before the reorder, so
    // they are row numbers as read then.
    list.ReorderRows([&texts, &sort](int first, int second) {
        return CompareRowTexts(texts[static_cast<std::size_t>(first)], texts[static_cast<std::size_t>(second)],
                               sort.sortMode) < 0;
    });
}

void ChooseSortColumn(KeyListSort& sort, int column) {
    // Example: sorted on 2 ascending, a click on 2 gives descending, another gives ascending
    // again, and a click on 3 gives ascending.
    sort.sortMode = column == sort.sortItem && sort.sortMode == kSortAscending ? kSortDescending : kSortAscending;
    sort.sortItem = column;
}

void SortByClickedColumn(CEditListCtrl& list, KeyListSort& sort, int column) {
    ChooseSortColumn(sort, column);
    SortGroupRows(list, sort);
    // The rows have moved, so each row's date flags are set again from its slot's group.
    RefreshRowDates(list);
    ShowSortArrow(list, sort);
}

void SortOnHeaderClicks(CEditListCtrl& list, KeyListSort& sort) {
    // The list is the connection's context, so the slot dies with the list; sort is held by
    // reference only.
    QObject::connect(list.header(), &QHeaderView::sectionClicked, &list,
                     [&list, &sort](int column) { SortByClickedColumn(list, sort, column); });
}

void ShowSortArrow(CEditListCtrl& list, const KeyListSort& sort) {
    QHeaderView& header = *list.header();
    // An out-of-range column would otherwise name a header section that does not exist.
    if (sort.sortItem < 0 || sort.sortItem >= list.columnTotal()) {
        header.setSortIndicatorShown(false);
        return;
    }
    header.setSortIndicatorShown(true);
    header.setSortIndicator(sort.sortItem, sort.sortMode == kSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

} // namespace kestrum::app

// Sorting a key list by a column: the ordinal comparison of cell texts, the click rule that turns a
// column's order round, and the header's sort arrow.
#pragma once

#include <QString>
#include <cstddef>

namespace kestrum::app {

class CEditListCtrl;

enum KeySortMode : int {
    kSortAscending = 0,
    kSortDescending = 1,
};

struct KeyListSort {
    int sortItem = -1; // the sorted column; below 0: not sorted
    int sortMode = kSortAscending;
};

// -1, 0 or 1: the two texts compared UTF-16 unit by unit as unsigned values; kSortDescending turns the
// result round.
int CompareRowTexts(const QString& first, const QString& second, int sortMode);

// The comparison of two rows named by their item data: the texts of column sortItem of the rows that hold
// the slots (an empty text for a column or slot the list does not have).
int CompareGroupRows(std::size_t firstSlot, std::size_t secondSlot, const CEditListCtrl& list, const KeyListSort& sort);

// Sorts the rows by CompareGroupRows; rows that compare equal keep their order, so a column the list does
// not have sorts nothing.
void SortGroupRows(CEditListCtrl& list, const KeyListSort& sort);

// A header click: the first click on a column sorts ascending, each further click turns the order round.
void ChooseSortColumn(KeyListSort& sort, int column);

// The whole column-click step: ChooseSortColumn, SortGroupRows, RefreshRowDates, ShowSortArrow.
void SortByClickedColumn(CEditListCtrl& list, KeyListSort& sort, int column);

// Every click on a header of the list runs SortByClickedColumn with this sort state, which must live as
// long as the list.
void SortOnHeaderClicks(CEditListCtrl& list, KeyListSort& sort);

// The header shows the arrow of the sorted column (up for ascending) and none on the others; no arrow
// while the list is not sorted or sorted by a column it does not have.
void ShowSortArrow(CEditListCtrl& list, const KeyListSort& sort);

} // namespace kestrum::app

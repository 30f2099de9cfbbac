// The rows of the key lists: the cell texts of a group, the fill of a whole list from the group table and
// the date flags after the rows moved.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/groups/group_record.h"

namespace kestrum::app {

class CEditListCtrl;

inline constexpr qsizetype kShownNameUnits = 48;
inline constexpr qsizetype kShownRemarkUnits = 128;

// A date as the lists show it: string 155 for 0/0/0, else the date in the picture of string 156.
QString GroupDateText(const core::GroupDate& date);
// A date in a picture of y, M and d runs ("yyyy/MM/dd"); other characters stand as they are.
QString FormatDatePicture(const core::GroupDate& date, const QString& picture);
// String 152, 153 or 154 for the authority.
QString AuthorityText(std::uint32_t authority);
// A group whose label may not be edited: neither administrator nor member.
bool IsFreeZizAuthority(std::uint32_t authority);
// Name and remark from the thread code page, at most 48 and 128 units.
QString GroupNameCell(const core::GroupRecord& record);
QString GroupRemarkCell(const core::GroupRecord& record);

// Name, date B, notes.
QStringList PlainRowTexts(const core::GroupRecord& record);
// Name, authority, date A, date B, notes.
QStringList ProRowTexts(const core::GroupRecord& record);
// 1 for an administrator group: the row shows the administrator image.
int ProRowImage(const core::GroupRecord& record);

// Appends one row for the slot with its date flags: the five-column texts and image in a CEditListCtrlPro,
// the plain ones in a CEditListCtrl.
int AppendGroupRow(CEditListCtrl& list, std::size_t slot);

// Empties the list, appends a row per used slot in table order (the first unused slot ends the walk),
// then selects and focuses row 0.
void FillGroupList(CEditListCtrl& list);

// The date flags of every row again, from its slot's group.
void RefreshRowDates(CEditListCtrl& list);

} // namespace kestrum::app

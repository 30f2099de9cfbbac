/*
 * Turns group-table records into the texts, image flag and date flags of key-list rows. Names and
 * remarks are converted from the thread's code page and cut to the length a row shows, dates are
 * formatted with the picture from string 156, and authorities map to strings 152 to 154.
 * AppendGroupRow picks the five pro texts or the three plain texts from the list's DrawsRowImage,
 * and FillGroupList and RefreshRowDates keep the rows in step with the table.
 */
#include "app/key_list/key_list_rows.h"

#include <string>

#include "app/key_list/key_list_ctrl.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "platform/code_page.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kNoTimeLimitString = 155;
constexpr int kDatePictureString = 156;
constexpr int kAdministratorString = 152;
constexpr int kMemberString = 153;
constexpr int kFreeZizString = 154;
// What the lists' date buffer holds.
constexpr qsizetype kDateUnits = 27;

QString FromThreadCodePage(std::string_view bytes, qsizetype maxUnits) {
    std::u16string text;
    // Bytes that do not convert show as replacement characters in a shown name.
    (void)platform::FromCodePage(platform::ThreadCodePage(), bytes, text);
    return QString::fromStdU16String(text).left(maxUnits);
}

// Zero-padded to at least `width` digits; for example Padded(7, 2) gives "07", and a longer number
// is never cut.
QString Padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString DateField(QChar letter, qsizetype run, const core::GroupDate& date) {
    switch (letter.unicode()) {
    case u'y':
        // For the year 2005, "y" gives "5", "yy" gives "05", and three or more y's give "2005";
        // for 2025 both "y" and "yy" give "25".
        return run <= 2 ? Padded(date.year % 100, run == 1 ? 1 : 2) : Padded(date.year, 4);
    case u'M':
        return Padded(date.month, run == 1 ? 1 : 2);
    // Any other letter is d, since FormatDatePicture passes only y, M and d.
    default:
        return Padded(date.day, run == 1 ? 1 : 2);
    }
}

} // namespace

QString FormatDatePicture(const core::GroupDate& date, const QString& picture) {
    QString text;
    // Each run of y, M or d becomes one field and every other character is copied; for example
    // "yyyy/MM/dd" for the 7th of March 2025 gives "2025/03/07". There is no quoting, so these
    // letters are always fields.
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (c != u'y' && c != u'M' && c != u'd') {
            text += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run] == c) {
            ++run;
        }
        text += DateField(c, run, date);
        i += run;
    }
    return text;
}

QString GroupDateText(const core::GroupDate& date) {
    if (!core::IsDateSet(date)) {
        return ui::LoadString(kNoTimeLimitString);
    }
    // Cut to 27 units, the size of the lists' date buffer.
    return FormatDatePicture(date, ui::LoadString(kDatePictureString)).left(kDateUnits);
}

bool IsFreeZizAuthority(std::uint32_t authority) {
    // Every value other than the two known authorities counts as Free Ziz, unexpected values
    // included.
    return authority != core::kAuthorityAdministrator && authority != core::kAuthorityMember;
}

QString AuthorityText(std::uint32_t authority) {
    if (authority == core::kAuthorityAdministrator) {
        return ui::LoadString(kAdministratorString);
    }
    return ui::LoadString(authority == core::kAuthorityMember ? kMemberString : kFreeZizString);
}

QString GroupNameCell(const core::GroupRecord& record) {
    return FromThreadCodePage(core::GroupNameText(record), kShownNameUnits);
}

QString GroupRemarkCell(const core::GroupRecord& record) {
    return FromThreadCodePage(core::GroupRemarkText(record), kShownRemarkUnits);
}

QStringList PlainRowTexts(const core::GroupRecord& record) {
    return {GroupNameCell(record), GroupDateText(record.dateB), GroupRemarkCell(record)};
}

QStringList ProRowTexts(const core::GroupRecord& record) {
    return {GroupNameCell(record), AuthorityText(record.authority), GroupDateText(record.dateA),
            GroupDateText(record.dateB), GroupRemarkCell(record)};
}

int ProRowImage(const core::GroupRecord& record) {
    // 1 only for administrators; the pro delegate draws the key image for any non-zero value.
    return record.authority == core::kAuthorityAdministrator ? 1 : 0;
}

int AppendGroupRow(CEditListCtrl& list, std::size_t slot) {
    const core::GroupRecord& record = core::TheGroupTable()[slot];
    const int row = list.DrawsRowImage() ? list.AppendRow(slot, ProRowTexts(record), ProRowImage(record))
                                         : list.AppendRow(slot, PlainRowTexts(record));
    // The flags are set right after the append, from the group's ID text.
    list.SetRowDates(row, core::CheckGroupDates(core::GroupIdText(record)));
    return row;
}

void FillGroupList(CEditListCtrl& list) {
    list.DeleteAllRows();
    // Lists slots 0 to CountUsedSlots() minus one, in table order.
    const std::size_t used = core::CountUsedSlots();
    for (std::size_t slot = 0; slot < used; ++slot) {
        AppendGroupRow(list, slot);
    }
    // Selects the top row; on an empty table SelectRow does nothing.
    list.SelectRow(0);
}

void RefreshRowDates(CEditListCtrl& list) {
    for (int row = 0; row < list.rowTotal(); ++row) {
        const std::size_t slot = list.slotOfRow(row);
        // A row whose slot lies beyond the table is skipped rather than read.
        if (slot < core::kGroupTableSlots) {
            list.SetRowDates(row, core::CheckGroupDates(core::GroupIdText(core::TheGroupTable()[slot])));
        }
    }
}

} // namespace kestrum::app

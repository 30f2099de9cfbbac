/*
 * Turns a group record's stored bytes and dates into display text. The name and the remark are
 * decoded from the thread code page and then cut to a unit limit. Dates are filled into a picture
 * loaded from the string table, and an unset date shows the no-limit string.
 */
#include "ui/group_texts.h"

#include <string>

#include "core/groups/group_dates.h"
#include "platform/code_page.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kNoLimitString = 155;
constexpr int kDatePictureString = 156;
constexpr qsizetype kNameUnits = 48;
constexpr qsizetype kRemarkUnits = 128;

// The limit is applied after decoding, counted in UTF-16 units of the result; a failed conversion
// gives no value instead of partial text.
std::optional<QString> FromThreadCodePage(std::string_view bytes, qsizetype maxUnits) {
    std::u16string text;
    if (platform::FromCodePage(platform::ThreadCodePage(), bytes, text) != platform::FromCodePageResult::kOk) {
        return std::nullopt;
    }
    return QString::fromStdU16String(text).left(maxUnits);
}

} // namespace

std::optional<QString> GroupNameString(const core::GroupRecord& record) {
    return FromThreadCodePage(core::GroupNameText(record), kNameUnits);
}

QString GroupNameOrEmpty(const core::GroupRecord& record) {
    return GroupNameString(record).value_or(QString());
}

QString GroupRemarkOrEmpty(const core::GroupRecord& record) {
    return FromThreadCodePage(core::GroupRemarkText(record), kRemarkUnits).value_or(QString());
}

QString GroupDateText(const core::GroupDate& date) {
    QString text = LoadString(kDatePictureString);
    // Each field is zero-padded only up to its width: year 7 becomes "0007" and month 3 becomes
    // "03", while a stored year of 12345 stays "12345" and is not cut.
    text.replace(QStringLiteral("yyyy"), QStringLiteral("%1").arg(date.year, 4, 10, QLatin1Char('0')));
    text.replace(QStringLiteral("MM"), QStringLiteral("%1").arg(date.month, 2, 10, QLatin1Char('0')));
    text.replace(QStringLiteral("dd"), QStringLiteral("%1").arg(date.day, 2, 10, QLatin1Char('0')));
    return text;
}

QString GroupLimitText(const core::GroupDate& date) {
    return core::IsDateSet(date) ? GroupDateText(date) : LoadString(kNoLimitString);
}

} // namespace kestrum::ui

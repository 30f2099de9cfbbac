/*
 * Each value of the profile's Settings section is described once here, by its profile name, kind
 * and absent value. Every reader goes through SpecOf to pass that absent value to the platform
 * profile calls. The raw readers return what is stored. The typed readers turn a value the dialog
 * never writes into a known one: out of range becomes the absent value, or anything but the one
 * meaningful value becomes the other choice. ReadSettingsValues and WriteSettingsValues move the
 * ten dialog values together, leaving out the three key-list values.
 */
#include "core/settings/settings_values.h"

#include <array>

#include "platform/profile.h"

namespace kestrum::core::settings {

namespace {

// Rows follow the dialog's write order, not the enum's; SpecOf looks rows up by id, so only
// SettingsTable's callers see this order. The absent values must stay equal to the SettingsValues
// defaults, or a fresh profile and a default struct would disagree.
constexpr std::array<SettingSpec, 13> kTable{{
    {SettingId::lockMode, u"lockMode", SettingKind::Integer, kPlaceBeside, u""},
    {SettingId::unlockMode, u"unlockMode", SettingKind::Integer, kPlaceBeside, u""},
    {SettingId::dblclk, u"dblclk", SettingKind::Integer, kActionTempView, u""},
    {SettingId::dnd, u"dnd", SettingKind::Integer, kActionUnlock, u""},
    {SettingId::lockPath, u"lockPath", SettingKind::Text, 0, u""},
    {SettingId::unlockPath, u"unlockPath", SettingKind::Text, 0, u""},
    {SettingId::delPlain, u"delPlain", SettingKind::Integer, kDeleteItem, u""},
    {SettingId::delLock, u"delLock", SettingKind::Integer, kDeleteItem, u""},
    {SettingId::loginMode, u"loginMode", SettingKind::Integer, kLoginSkip, u""},
    {SettingId::scrMode, u"scrMode", SettingKind::Integer, kScreenSaverOn, u""},
    {SettingId::gidSortMode, u"gidSortMode", SettingKind::Integer, 0, u""},
    {SettingId::gidSortItem, u"gidSortItem", SettingKind::Integer, -1, u""},
    {SettingId::gidIndexes, u"gidIndexes", SettingKind::Text, 0, u""},
}};

// A value that no choice of its radio group writes reads as the absent value.
[[nodiscard]] int InRangeOrAbsent(SettingId id, int low, int high) {
    const int value = ReadRawInt(id);
    // For example, lockMode stored as 5 gives kPlaceBeside (1), while a stored 0 is kept.
    return value >= low && value <= high ? value : SpecOf(id).absentInt;
}

[[nodiscard]] int OnlyValueOr(SettingId id, int only, int otherwise) {
    // DelPlain stored as 7 gives kKeepItem, and an absent value reads as kDeleteItem through the
    // table. LoginMode absent reads 2, which is not 1, so it is skip mode.
    return ReadRawInt(id) == only ? only : otherwise;
}

} // namespace

std::span<const SettingSpec> SettingsTable() {
    return kTable;
}

const SettingSpec& SpecOf(SettingId id) {
    // A linear search over the 13 rows; an unknown id falls back to the lockMode row.
    for (const SettingSpec& row : kTable) {
        if (row.id == id) {
            return row;
        }
    }
    // Every id has its row; reaching this is a programming error caught by the table test.
    return kTable.front();
}

int ReadRawInt(SettingId id) {
    const SettingSpec& row = SpecOf(id);
    // The table's absent value is what the profile reader returns when nothing is stored.
    return platform::GetProfileInt(kSection, row.name, row.absentInt);
}

std::u16string ReadText(SettingId id) {
    const SettingSpec& row = SpecOf(id);
    return platform::GetProfileString(kSection, row.name, row.absentText);
}

bool WriteInt(SettingId id, int value) {
    return platform::WriteProfileInt(kSection, SpecOf(id).name, value);
}

bool WriteText(SettingId id, std::u16string_view value) {
    return platform::WriteProfileString(kSection, SpecOf(id).name, value);
}

int LockMode() {
    // Accepts 0 to 2; any other stored value reads as kPlaceBeside.
    return InRangeOrAbsent(SettingId::lockMode, kPlaceDesktop, kPlaceFolder);
}

int UnlockMode() {
    return InRangeOrAbsent(SettingId::unlockMode, kPlaceDesktop, kPlaceFolder);
}

std::u16string LockPath() {
    return ReadText(SettingId::lockPath);
}

std::u16string UnlockPath() {
    return ReadText(SettingId::unlockPath);
}

int DelPlain() {
    return OnlyValueOr(SettingId::delPlain, kDeleteItem, kKeepItem);
}

int DelLock() {
    return OnlyValueOr(SettingId::delLock, kDeleteItem, kKeepItem);
}

int Dblclk() {
    return InRangeOrAbsent(SettingId::dblclk, kActionTempView, kActionChangeGroup);
}

int Dnd() {
    // Same range as Dblclk but a different absent value: Dnd stored as 9 reads as kActionUnlock.
    return InRangeOrAbsent(SettingId::dnd, kActionTempView, kActionChangeGroup);
}

int LoginMode() {
    return OnlyValueOr(SettingId::loginMode, kLoginEveryTime, kLoginSkip);
}

int ScrMode() {
    // Every program reads it so: only 1 (absence included) turns the rule on, as the watch acts on it.
    return OnlyValueOr(SettingId::scrMode, kScreenSaverOn, kScreenSaverOff);
}

int GidSortMode() {
    // The key-list values get no range check; their readers take them as stored.
    return ReadRawInt(SettingId::gidSortMode);
}

int GidSortItem() {
    return ReadRawInt(SettingId::gidSortItem);
}

std::u16string GidIndexes() {
    return ReadText(SettingId::gidIndexes);
}

SettingsValues ReadSettingsValues() {
    SettingsValues values;
    values.lockMode = LockMode();
    values.lockPath = LockPath();
    values.unlockMode = UnlockMode();
    values.unlockPath = UnlockPath();
    values.delPlain = DelPlain();
    values.delLock = DelLock();
    values.dblclk = Dblclk();
    values.dnd = Dnd();
    values.loginMode = LoginMode();
    values.scrMode = ScrMode();
    return values;
}

bool WriteSettingsValues(const SettingsValues& values) {
    // One failed write must not stop the others: every value is written each time.
    const bool written[] = {
        WriteInt(SettingId::lockMode, values.lockMode),   WriteInt(SettingId::unlockMode, values.unlockMode),
        WriteInt(SettingId::dblclk, values.dblclk),       WriteInt(SettingId::dnd, values.dnd),
        WriteText(SettingId::lockPath, values.lockPath),  WriteText(SettingId::unlockPath, values.unlockPath),
        WriteInt(SettingId::delPlain, values.delPlain),   WriteInt(SettingId::delLock, values.delLock),
        WriteInt(SettingId::loginMode, values.loginMode), WriteInt(SettingId::scrMode, values.scrMode),
    };
    for (bool ok : written) {
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace kestrum::core::settings

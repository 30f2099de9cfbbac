// The Settings section of the profile: the one table of its values with what each reads as when
// absent, and the readers that every program acts on, so that they all agree with the settings dialog.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestrum::core::settings {

inline constexpr std::u16string_view kSection = u"Settings";

enum class SettingId {
    lockMode,
    lockPath,
    unlockMode,
    unlockPath,
    delPlain,
    delLock,
    dblclk,
    dnd,
    loginMode,
    scrMode,
    gidSortMode,
    gidSortItem,
    gidIndexes,
};

enum class SettingKind { Integer, Text };

struct SettingSpec {
    SettingId id;
    std::u16string_view name;
    SettingKind kind;
    int absentInt;                  // integers: the value assumed when none is stored
    std::u16string_view absentText; // texts: the same
};

// Every value of the section in the order the settings dialog writes them, then the key list's.
[[nodiscard]] std::span<const SettingSpec> SettingsTable();
[[nodiscard]] const SettingSpec& SpecOf(SettingId id);

// The stored value as it stands (absent, or stored with another type: the table's value).
[[nodiscard]] int ReadRawInt(SettingId id);
[[nodiscard]] std::u16string ReadText(SettingId id);
// True when the value has been stored (the section is made when missing).
[[nodiscard]] bool WriteInt(SettingId id, int value);
[[nodiscard]] bool WriteText(SettingId id, std::u16string_view value);

// Where a lock or an unlock puts its result.
enum OutputPlace : int {
    kPlaceDesktop = 0,
    kPlaceBeside = 1,
    kPlaceFolder = 2, // lockPath / unlockPath
};

// What opening (dblclk) or dropping (dnd) a locked item does.
enum LockedItemAction : int {
    kActionTempView = 0, // a locked folder is unlocked instead
    kActionUnlock = 1,
    kActionChangeGroup = 2,
};

// delPlain, delLock: only kDeleteItem deletes; every other value keeps the item.
enum AfterJob : int {
    kKeepItem = 1,
    kDeleteItem = 2,
};

// loginMode: only 1 asks at every command; every other value, absence included, is skip mode.
enum LoginModeValue : int {
    kLoginEveryTime = 1,
    kLoginSkip = 2,
};

// scrMode: only 1 (absence included) turns the screen-saver rule on.
enum ScreenSaverModeValue : int {
    kScreenSaverOn = 1,
    kScreenSaverOff = 2,
};

// The values as programs act on them. A stored value that none of the dialog's choices writes
// reads as the absent value, except delPlain and delLock, which read as kKeepItem.
[[nodiscard]] int LockMode();              // OutputPlace, absent kPlaceBeside
[[nodiscard]] int UnlockMode();            // OutputPlace, absent kPlaceBeside
[[nodiscard]] std::u16string LockPath();   // absent empty
[[nodiscard]] std::u16string UnlockPath(); // absent empty
[[nodiscard]] int DelPlain();              // AfterJob, absent kDeleteItem
[[nodiscard]] int DelLock();               // AfterJob, absent kDeleteItem
[[nodiscard]] int Dblclk();                // LockedItemAction, absent kActionTempView
[[nodiscard]] int Dnd();                   // LockedItemAction, absent kActionUnlock
[[nodiscard]] int LoginMode();             // LoginModeValue, absent kLoginSkip
[[nodiscard]] int ScrMode(); // ScreenSaverModeValue, absent kScreenSaverOn, any value but 1 kScreenSaverOff

// The key list's values, as stored (absent: 0, -1 and empty).
[[nodiscard]] int GidSortMode();
[[nodiscard]] int GidSortItem();
[[nodiscard]] std::u16string GidIndexes();

// The ten values of the settings dialog together.
struct SettingsValues {
    int lockMode = kPlaceBeside;
    std::u16string lockPath;
    int unlockMode = kPlaceBeside;
    std::u16string unlockPath;
    int delPlain = kDeleteItem;
    int delLock = kDeleteItem;
    int dblclk = kActionTempView;
    int dnd = kActionUnlock;
    int loginMode = kLoginSkip;
    int scrMode = kScreenSaverOn;
};

// Each value as its reader above gives it.
[[nodiscard]] SettingsValues ReadSettingsValues();
// Writes every one of the ten, changed or not, in the table's order; true when all were stored.
[[nodiscard]] bool WriteSettingsValues(const SettingsValues& values);

} // namespace kestrum::core::settings

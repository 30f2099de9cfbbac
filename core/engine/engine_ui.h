// How the engines reach the user: message boxes by string number, the overwrite question, the
// converted-names report, the member password and the small choice dialogs. Qt-free on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kestrum::core {

// Message-box styles and answers, with the values the system has always used.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned kMbButtonsMask = 0xF;
inline constexpr unsigned kMbIconMask = 0xF0;
inline constexpr unsigned kMbDefaultMask = 0xF00;

// Dialog and message-box results. A message box asked while the run is quitting answers 0, and
// a dialog ended by a quit request answers -1.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int kNoAnswer = 0;
inline constexpr int kEndedByQuit = -1;

// String 158, the caption of every message box but those of the key-bundle dialogs.
inline constexpr int kCaptionString = 158;

// What a dialog is to the application while it is shown: the screen-saver watch ends the main
// window and the current dialog; ending the main window also ends the run (later dialogs and
// message boxes close at once).
enum class DialogRole { Plain, MainWindow, CurrentDialog };

// CSelectMultiFileProc's choice word.
enum MixedActionChoice : int {
    kMixedLock = 0,
    kMixedUnlock = 1,
    kMixedNothing = 2,
};

// The member password as the engines use it: the typed text in the thread code page, at most
// 32 bytes, zero-filled.
using PasswordBytes = std::array<std::uint8_t, 32>;

class EngineUi {
public:
    virtual ~EngineUi() = default;

    // The text of string `id` in the user-interface language.
    virtual std::u16string Text(int id) = 0;

    // A message box showing string `id` (or `text`) with the caption string `captionId`; flags
    // combine one MB_ button set, one MB_ICON and MB_DEFBUTTON2. Answers IDOK, IDCANCEL, IDYES,
    // IDNO, or kNoAnswer when the run is quitting.
    virtual int Message(int id, unsigned flags, int captionId = kCaptionString) = 0;
    virtual int MessageText(const std::u16string& text, unsigned flags, int captionId = kCaptionString) = 0;

    // CCfmOverwrite: IDOK (1) means replace the existing item; anything else keeps it.
    [[nodiscard]] virtual int ConfirmOverwrite() = 0;

    // CAltInvalidZip with the converted-names text (path, "\n", two sentences, "\n\n\n", names).
    virtual void ShowConvertedNames(const std::u16string& text, DialogRole role) = 0;

    // CCfmUnlockDlg: IDOK (1) means unlock the items instead of viewing them.
    [[nodiscard]] virtual int ConfirmUnlockInstead() = 0;

    // CLockFileExtWarnDlg for an item skipped because its extension is on the ignore list.
    virtual void WarnIgnoredExtension(const std::u16string& fileName, DialogRole role) = 0;

    // CSelectMultiFileProc: the choice word (MixedActionChoice).
    [[nodiscard]] virtual int ChooseMixedAction(DialogRole role) = 0;

    // CLockFileInfoDlg showing the file name and the group that opens it; its dialog result.
    virtual int ShowLockFileInfo(const std::u16string& fileName, const std::u16string& groupName, DialogRole role) = 0;

    // The member password dialog in `mode` (1 set a password, 2 enter one): IDOK with the bytes
    // filled, anything else with the bytes zero.
    [[nodiscard]] virtual int AskMemberPassword(int mode, PasswordBytes& password) = 0;
};

} // namespace kestrum::core

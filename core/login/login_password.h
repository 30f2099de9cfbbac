// The login password store: the password and its two hand-over copies for kestrum_target, each a
// 432-byte encrypted blob under HKCU\Software\Kestrum\Kestrum\Login. Shared by both programs.
#pragma once

#include <string_view>

#include "core/login/password_text.h"

namespace kestrum::core {

inline constexpr std::u16string_view kLoginValuePassword = u"pw";
inline constexpr std::u16string_view kLoginValueNewPassword = u"NewPw";
inline constexpr std::u16string_view kLoginValueUpdatedPassword = u"UpdPw";

// The stored form holds the password in the thread code page with its terminating zero in 32 bytes.
inline constexpr std::size_t kMaxPasswordBytes = 31;

enum [[nodiscard]] WritePasswordResult : int{
    kPasswordNotWritten = 0, // too long or not representable in the thread code page, or the
                             // registry write failed; nothing usable was stored
    kPasswordWritten = 1,
};

// `pw`, read by Kestrum and kestrum_target.
[[nodiscard]] int WriteLoginPassword(std::u16string_view password);
// `NewPw`, waiting for kestrum_target to commit it.
[[nodiscard]] int WriteNewPassword(std::u16string_view password);
// `UpdPw`, offered to kestrum_target after the settings login.
[[nodiscard]] int WriteUpdatedPassword(std::u16string_view password);
// The routine behind the three, for any value of the Login key (kestrum_target commits NewPw to pw).
[[nodiscard]] int WritePasswordValue(std::u16string_view valueName, std::u16string_view password);

enum [[nodiscard]] HasLoginPasswordResult : int{
    kNoLoginPassword = 0,
    kLoginPasswordPresent = 1, // `pw` exists with exactly 432 bytes
    // The settings hive cannot be read now (full disk, read-only or unreachable folder): whether a password
    // is stored is unknown, and nothing may follow from it as if none were.
    kLoginPasswordUnreadable = 2,
};
[[nodiscard]] int HasLoginPassword();

enum [[nodiscard]] VerifyLoginPasswordResult : int{
    kPasswordDiffers = 0, // also when no password is stored
    kPasswordMatches = 1, // exact, case-sensitive
    // A password is stored but its bytes are no text of the code page in force: no typed text can be
    // compared with it, so the entry must not count as a wrong one.
    kStoredPasswordNotDecodable = 2,
    // The settings hive cannot be read now: the entry was compared with nothing.
    kStoredPasswordUnreadable = 3,
    // `pw` has its type and size but holds no password text: it is damaged, and nothing typed can match it.
    kStoredPasswordDamaged = 4,
};
[[nodiscard]] int VerifyLoginPassword(std::u16string_view typed);

enum [[nodiscard]] ReadPasswordResult : int{
    kNoPasswordText = 0, // no Login key, or no value of 432 bytes
    kPasswordTextRead = 1,
    kPasswordNotDecodable = 2, // the stored bytes are no text of the thread code page
    kPasswordUnreadable = 3,   // the settings hive cannot be read now; the value may well be there
    kPasswordDamaged = 4,      // a value of 432 bytes whose blob does not decrypt to a terminated text
};
// On any result but kPasswordTextRead the text is left empty.
[[nodiscard]] int ReadLoginPassword(PasswordText& text);
// The same for any value of the Login key (kestrum_target reads NewPw and UpdPw).
[[nodiscard]] int ReadPasswordValue(std::u16string_view valueName, PasswordText& text);

} // namespace kestrum::core

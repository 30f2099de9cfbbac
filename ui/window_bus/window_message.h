// Registered window messages: a stable number for a message name, the same in every process, and the codes
// that Kestrum's own message "KestrumMsg" carries.
#pragma once

#include <QtGlobal>
#include <string_view>

namespace kestrum::ui {

inline constexpr std::u16string_view kKestrumMsgName = u"KestrumMsg";

// The first parameter of "KestrumMsg".
enum class KestrumMsgCode : quint32 {
    BusyOn = 1,
    BusyOff = 2,
    ReloadTarget = 3,
    QuitTarget = 4,
    CommitNewPassword = 5,
    AdoptUpdatedPassword = 6,
    QueryHeldPassword = 7,
};

// A number in 0xC000..0xFFFF computed from the name alone (letters compared without case), so every process
// finds the same number without asking anyone; 0 for an empty name.
quint32 RegisterWindowMessage(std::u16string_view name);

// RegisterWindowMessage(kKestrumMsgName).
quint32 KestrumMessage();

} // namespace kestrum::ui

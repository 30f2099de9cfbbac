// Registering a member key (.tam): the member password when one is needed, opening, checking and
// appending its group to the table.
#pragma once

#include <string>

#include "core/engine/engine_ui.h"
#include "core/keys/member_key_check.h"

namespace kestrum::core {

enum [[nodiscard]] ImportMemberKeyResult : int{
    kImportRegistered = 0,
    kImportCancelled = -10, // the password dialog was cancelled
    kImportWrongPassword = -11,
    kImportNotOpened = -12, // not a member key, or it cannot be read; string 256 has been shown
    kImportRefused = -13,   // the checker's message (if any), or the one for a link, has been shown
    kImportTableFull = -14,
    kImportNoWorkPath = -15, // the path of the .tam file reaches 260 units
};

// Opens the member key in memory and appends its group to the table (the store is not saved): no
// plain copy of it is ever written.
[[nodiscard]] int ImportMemberKey(EngineUi& ui, ImportWorkRecord& work, const std::u16string& tamPath);

} // namespace kestrum::core

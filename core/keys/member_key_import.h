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
    kImportRefused = -13,   // the checker's message (if any) has been shown
    kImportTableFull = -14,     kImportNoWorkPath = -15,
};

// Appends the group to the table (the store is not saved). Every plain copy is gone afterwards.
[[nodiscard]] int ImportMemberKey(EngineUi& ui, ImportWorkRecord& work, const std::u16string& tamPath);

enum [[nodiscard]] NeedsMemberPasswordResult : int{
    kNoPasswordNeeded = 0, // opens with 32 zero bytes and its password flag is 0
    kPasswordNeeded = 1,
    kNeedsPasswordNoPath = -1,
};

[[nodiscard]] int NeedsMemberPassword(ImportWorkRecord& work, const std::u16string& tamPath);

} // namespace kestrum::core

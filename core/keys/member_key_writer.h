// Making a member key of a group: its image sealed in memory into a .tam file in Work (for e-mail)
// or on the Desktop.
#pragma once

#include <cstdint>
#include <string>

#include "core/engine/engine_ui.h"
#include "core/groups/group_record.h"

namespace kestrum::core {

enum [[nodiscard]] WriteMemberKeyResult : int{
    kMemberKeyNotWritten = 0,
    kMemberKeyWritten = 1,
};

// Work/<fileName>, sealed with key; it stays until DeleteWorkCopy(fileName).
[[nodiscard]] int WriteMemberKeyForMail(const GroupRecord& source, std::uint32_t authority, const GroupDate& dateA,
                                        const GroupDate& dateB, const std::u16string& fileName,
                                        const PasswordBytes& key);

// <Desktop>/<fileName>; a path that would reach 260 units shows string 295 first. An existing file
// of that name is replaced only once the new one is complete.
[[nodiscard]] int WriteMemberKeyToDesktop(EngineUi& ui, const GroupRecord& source, std::uint32_t authority,
                                          const GroupDate& dateA, const GroupDate& dateB,
                                          const std::u16string& fileName, const PasswordBytes& key);

// String 295, caption 158, warning icon.
void ShowMemberKeyPathTooLong(EngineUi& ui);

} // namespace kestrum::core

// Checking the plain image of a member key before its group joins the table, and the messages of
// the check.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/engine/engine_ui.h"
#include "core/groups/group_record.h"

namespace kestrum::core {

// The import's working record: the group that arrived and the relative-dates flag of AddGroup, and
// for the message of code 5 the name of the group already held.
struct ImportWorkRecord {
    GroupRecord record;
    std::uint32_t relativeDates = 0;
    std::u16string existingName;
};

enum [[nodiscard]] CheckMemberKeyCode : int{
    kMemberKeyValid = 0,
    kMemberKeyUnreadable = 1, // no path, or the file cannot be opened; shown silently
    kMemberKeyBroken = 2,     // not 299 bytes, wrong tag, or a date that is no calendar date
    kMemberKeyBadAuthority = 3,
    kMemberKeyBadIdLength = 4, // the ID length is not 43, or the ID does not end at byte 42
    kMemberKeyGroupHeld = 5,
    kMemberKeyExpired = 6, // both dates set and passed
    kMemberKeyDigestMismatch = 7,
};

// Fills the working record from the image in memory and sets its relative-dates flag (1 for the
// "Free Ziz" kind), then checks in this order: size, tag, kind, ID, a group of that ID in the
// table, dates, digest. Never kMemberKeyUnreadable: the image is opened in memory.
[[nodiscard]] int CheckMemberKeyImage(ImportWorkRecord& work, std::span<const std::uint8_t> plain);

// 1 when the image's password flag is 0 (the record is read into the working record); 0 when it is
// not or the image is too short.
[[nodiscard]] int IsUnprotectedMemberKey(ImportWorkRecord& work, std::span<const std::uint8_t> plain);

// Strings 256 to 261 for codes 2 to 7 (259 naming existingName), caption 158, warning icon; other
// codes show nothing.
void ShowMemberKeyError(EngineUi& ui, int code, const std::u16string& existingName = {});

} // namespace kestrum::core

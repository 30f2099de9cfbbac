// The dates of validity a member key gets from the date dialog's choices, bounded by its group's own.
#pragma once

#include <optional>

#include "core/groups/group_record.h"

namespace kestrum::app {

// The state of the date dialog: per limit whether it is set (1) or not (0), and the date picked
// (none when nothing was picked).
struct SendLimitChoices {
    int lockChoice = 0;
    std::optional<core::GroupDate> lockDate;
    int unlockChoice = 0;
    std::optional<core::GroupDate> unlockDate;
};

enum SendLimitRefusal : int {
    kSendLimitsAccepted = 0,
    kSendLimitInvalid = 184,        // "Invalid term setting."
    kSendLockLimitExtended = 186,   // "Extension of the access period is not allowed."
    kSendUnlockLimitExtended = 187, // the same text, for the unlock limit
};

struct SendLimits {
    int refusal = kSendLimitsAccepted;
    core::GroupDate dateA;
    core::GroupDate dateB;
};

// A set unlock limit becomes the lock limit too, except that a group whose lock limit has passed
// passes that limit on unchanged: a member key never locks where its giver no longer may. Each limit
// the group still has bounds the member key's; the lock limit may not come after the unlock limit.
SendLimits DecideSendLimits(const core::GroupRecord& group, const SendLimitChoices& choices);

} // namespace kestrum::app

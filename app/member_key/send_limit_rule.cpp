/*
 * Turns the date dialog's choices into the member key's two limits and a refusal code. Chosen
 * dates are taken first, and unchosen ones come from the group's own through UnpickedLimit. A
 * passed group lock limit then overrides the lock date. CheckLimit and an order check decide the
 * refusal, stopping at the first one found.
 */
#include "app/member_key/send_limit_rule.h"

#include "core/groups/group_dates.h"

namespace kestrum::app {

namespace {

// A limit not picked keeps the group's own once that has passed; none otherwise.
core::GroupDate UnpickedLimit(const core::GroupDate& groupLimit) {
    return core::IsDateNotPassed(groupLimit) != 0 ? core::GroupDate{} : groupLimit;
}

// The member key's limit must lie ahead and, where the group has one, within it.
int CheckLimit(const core::GroupDate& groupLimit, const core::GroupDate& limit, int extendedRefusal) {
    if (core::IsDateNotPassed(limit) == 0) {
        return kSendLimitInvalid;
    }
    // A group with no limit of that kind bounds nothing.
    if (core::IsDateSet(groupLimit) && core::IsDateWithinLimit(groupLimit, limit) == 0) {
        return extendedRefusal;
    }
    return kSendLimitsAccepted;
}

} // namespace

SendLimits DecideSendLimits(const core::GroupRecord& group, const SendLimitChoices& choices) {
    const bool lockPassed = core::IsDateNotPassed(group.dateA) == 0;
    const bool unlockPassed = core::IsDateNotPassed(group.dateB) == 0;
    SendLimits limits;
    if (choices.lockChoice == 1) {
        // A set lock limit with no picked date becomes the empty date, which CheckLimit then
        // refuses unless the lock limit has passed.
        limits.dateA = choices.lockDate.value_or(core::GroupDate{});
    } else {
        limits.dateA = UnpickedLimit(group.dateA);
    }
    if (choices.unlockChoice == 1) {
        if (choices.unlockDate) {
            limits.dateB = *choices.unlockDate;
            // A picked unlock date overwrites the lock date too. With unlockChoice 1 but no date,
            // dateB stays empty and dateA keeps what the lock step gave.
            limits.dateA = *choices.unlockDate;
        }
    } else {
        limits.dateB = UnpickedLimit(group.dateB);
    }
    // For example, if the group's lock limit passed yesterday and an unlock date next month is
    // picked, dateA goes back to yesterday's date and only the unlock limit is checked.
    if (lockPassed) {
        limits.dateA = group.dateA;
    }
    if (!lockPassed) {
        limits.refusal = CheckLimit(group.dateA, limits.dateA, kSendLockLimitExtended);
    }
    if (limits.refusal == kSendLimitsAccepted && !unlockPassed) {
        limits.refusal = CheckLimit(group.dateB, limits.dateB, kSendUnlockLimitExtended);
    }
    // The order check runs only when both group limits still lie ahead.
    if (limits.refusal == kSendLimitsAccepted && !lockPassed && !unlockPassed &&
        core::AreDatesInOrder(limits.dateA, limits.dateB) == 0) {
        limits.refusal = kSendLimitInvalid;
    }
    return limits;
}

} // namespace kestrum::app

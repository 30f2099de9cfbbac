// MakeMemberKey: one member key of a group, from the choice of its dates and member password to the
// file on the Desktop or the mail with the key attached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class QWidget;

namespace kestrum::app {

// Strings of the member-key flow.
enum MemberKeyString : int {
    kStringSelectGroup = 164,     // "Select "Group""
    kStringAccessExpired = 183,   // "The group access period has expired."
    kStringKeyOnDesktop = 246,    // "The member key was created on the desktop."
    kStringMailAgentFailed = 247, // "Failure in starting the predetermined e-mail agent."
    kStringKeyNotCreated = 296,   // "Failure in creating member key."
    kStringNoDesktopFolder = 641, // "Failure in creating member key." and the missing desktop folder (%s)
};

// Makes a member key of the group in `slot` (none: no group was chosen) with the authority and to
// the output (MemberKeyOutput). Every outcome is shown to the user, with `owner` as the parent of
// the messages; no copy of the key stays in the Work folder. A group whose unlock limit has passed
// gives no member key.
void MakeMemberKey(QWidget* owner, std::optional<std::size_t> slot, std::uint32_t authority, int output);

} // namespace kestrum::app

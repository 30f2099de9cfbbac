// Who the user is: the account name and a Windows-style SID text that is stable per account and machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::platform {

// The account name of the effective user; the uid in decimal when the password database has none.
std::u16string UserName();

// "S-1-5-21-<a>-<b>-<c>-<uid>": a, b, c are MachineSidParts of the machine id read from /etc/machine-id,
// else /var/lib/dbus/machine-id, else a fixed text.
std::u16string UserSidText();

struct MachineSidParts {
    std::uint32_t a, b, c;
};

// The three numbers as 32-bit FNV-1a hashes of "<n>:" followed by the trimmed machine id, n = 1, 2, 3.
// Stored key stores depend on this rule: it must never change.
MachineSidParts SidPartsForMachineId(std::string_view machineId);

} // namespace kestrum::platform

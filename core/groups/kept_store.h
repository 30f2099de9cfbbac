// A key store found where no valid login password is stored (settings lost, reset or damaged): it is
// never shredded for that. Once a new password is set it is the user's again when that password opens it;
// otherwise it is moved aside under a dated name, where it still opens under its old password.
#pragma once

#include <string>

namespace kestrum::core {

// True when kestrum.gid or its "~" copy is there, or when that cannot be told.
[[nodiscard]] bool GroupStoreMayBePresent();
// True only when kestrum.gid is known not to be there.
[[nodiscard]] bool GroupStoreFileIsAbsent();

enum [[nodiscard]] KeepGroupStoreResult : int{
    kKeptStoreOpens = 0,    // the store opens under the password now stored (a lone "~" copy is put back in place)
    kKeptStoreSetAside = 1, // moved to the dated name given back, its "~" copy beside it
    // The store does not open and its "~" copy does: the copy is the store again, the store itself moved to
    // the dated name given back.
    kKeptStoreCopyInUse = 3,
    kKeptStoreNone = 2,   // there is no store
    kKeptStoreStays = -1, // it could not be moved: it stays where it is and nothing is saved over it
};

// For the store after a new login password has been written.
[[nodiscard]] int KeepGroupStoreUnderNewPassword(std::u16string& asidePath);

} // namespace kestrum::core

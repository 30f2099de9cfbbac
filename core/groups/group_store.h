// The key store kestrum.gid in %APPDATA%\Kestrum: loading it into the group table and saving the
// table back. A store that is present but cannot be read in this run is never written over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::core {

// The form of the store as DecryptGroupStore found it.
enum GroupStoreState : int {
    kStoreLegacyReady = 0, // legacy form ("Qzva"), image ready
    kStoreCurrent = 1,     // current form ("Qzvs"), image ready
    kStoreMissing = 2,     // no store: a new one may be written
    kStoreUnreadable = 3,  // present but not readable now (other account or password, no password
                           // stored, damaged): nothing may be saved over it
};

enum [[nodiscard]] SaveGroupStoreResult : int{
    kStoreSaved = 0,
    kStoreSaveFailed = 1,  // path too long, no store key (no password or SID), write failure;
                           // the previous store is intact
    kStoreSaveRefused = 2, // a store is present that was not read (or written) in this run
};

enum [[nodiscard]] EncryptGroupStoreResult : int{
    kStoreEncrypted = 0,
    kStoreEncryptFailed = -1,
    kStoreEncryptRefused = -2,
};

enum [[nodiscard]] DecryptGroupStoreResult : int{
    kStoreImageReady = 0,
    kStoreNotFound = -1,    // state kStoreMissing
    kStoreNotReadable = -2, // state kStoreUnreadable
};

enum [[nodiscard]] ReadImageTagResult : int{
    kImageTagLegacy = 0, kImageTagCurrent = 1,
    kImageTagOther = 2, // any other tag, or the file cannot be opened
};

[[nodiscard]] std::u16string GroupStoreFilePath();   // kestrum.gid
[[nodiscard]] std::u16string GroupStoreBackupPath(); // kestrum.gid~
[[nodiscard]] std::u16string GroupStoreImagePath();  // kestrum.dat, a plain image that older versions left on disk

// Writes the whole table as the current form. The new store goes to a temporary file in the
// folder, is flushed and renamed into place, so a failure or a crash leaves the old one intact.
// The "~" copy is refreshed first, only from a store that this run read or wrote.
[[nodiscard]] int SaveGroupStore();

// Encrypts the plain image into kestrum.gid under the store key, the way SaveGroupStore describes.
[[nodiscard]] int EncryptGroupStore(std::span<const std::uint8_t> image);

// Reads and decrypts kestrum.gid in memory into the plain image, held until LoadGroupStore or
// DeletePlainGroupStore; the state tells missing from present-but-unreadable. A file too short to
// hold the length field counts as missing.
[[nodiscard]] int DecryptGroupStore(int& state);

// Loads the image that DecryptGroupStore made ready into the table and wipes it. Nothing ready, or
// an image of a wrong size, leaves the table unchanged.
void LoadGroupStore();

// Wipes an image that is still held and deletes a plain kestrum.dat file when one exists.
void DeletePlainGroupStore();

[[nodiscard]] int ReadImageTag(const std::u16string& path);

// Whether the store file at path (kestrum.gid or a copy of it) opens under the login password stored now;
// nothing of it is kept in memory.
[[nodiscard]] bool StoreFileOpens(const std::u16string& path);

// True when kestrum.gid already holds the table as it is now, in the current form and under the key the
// login password gives now: saving it again would write nothing new.
[[nodiscard]] bool GroupStoreHoldsTable();

// Whether the store file at path, in the current form, opens under this login password (whatever `pw` holds);
// a store of the legacy form, which opens under any password, never does. Nothing of it is kept in memory.
[[nodiscard]] bool StoreFileOpensUnder(const std::u16string& path, std::u16string_view password);

// True when a store is present that this run may not replace (it was not read or written here):
// whatever the run changes in the table will not be saved.
[[nodiscard]] bool GroupStoreIsKept();

enum [[nodiscard]] WipeGroupStoreResult : int{
    kStoreWiped = 0,
    kStoreWipeIncomplete = -1, // a copy could not be deleted, or the folder is unknown
};

// Deletes every copy of the store (kestrum.gid, its "~" copy, a plain kestrum.dat, temporaries of
// saves that never finished), each overwritten first, and forgets what this run read: from here on
// no store is present and the table of this run may be saved.
[[nodiscard]] int WipeGroupStoreFiles();

// Removes, each overwritten first, what killed saves left beside the store: a new store's temporary
// and a "~" copy cut short. Only while no other Kestrum runs (the start-up sweep, under Kestrum730).
[[nodiscard]] bool RemoveStoreTemporaries();

// Forgets everything this run learnt about the store (the image and which store was read), as at
// the start of a process. For tests, each of which acts as a run of its own.
void ResetGroupStoreSession();

} // namespace kestrum::core

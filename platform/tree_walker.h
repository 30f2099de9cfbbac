// Folder trees reached by descriptor: a folder is opened once and everything in it is named relative
// to it, never by a path, and no step follows a link. A sub-folder that another user swaps for a link
// or renames away while a walk runs can therefore never take the walk out of the tree it started in.
// Every walk, pack, extraction and delete of a tree goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_listing.h"
#include "platform/file_result.h"
#include "platform/file_times.h"
#include "platform/unique_fd.h"

namespace kestrum::platform {

// What tells one item apart from every other on the machine while it exists.
struct ItemIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const ItemIdentity&, const ItemIdentity&) = default;
};

// An item as one look at it saw it, a link not followed.
struct ItemStatus {
    ItemIdentity identity;
    EntryKind kind = EntryKind::Other;
    std::uint64_t size = 0;
    std::uint32_t mode = 0; // permission bits
    std::uint32_t owner = 0;
    FileTimes times; // creation is the birth time where the file system keeps one, else the last write
};

struct WalkEntry {
    std::string native; // the name's bytes as stored, which every operation on the entry uses
    std::u16string name;
    EntryKind kind = EntryKind::Other;
    // false when the stored bytes are no valid UTF-8: `name` then holds replacement characters.
    bool exactName = true;
};

class Folder {
public:
    // The folder at path. The path's last step is never followed: a link there, or anything but a
    // folder, gives AccessDenied; nothing there NotFound.
    [[nodiscard]] FileResult Open(const std::u16string& path);
    // The sub-folder `name` of parent, refused as Open refuses. With `seen`, it must still be the item
    // that a look at the name found (Failed otherwise): a folder swapped since is never entered.
    [[nodiscard]] FileResult OpenChild(const Folder& parent, std::string_view name, const ItemIdentity* seen = nullptr);

    // Entries other than "." and "..", in the order the file system gives them; the test seam's
    // hook runs once they are all read, before the caller acts on any. An entry whose kind the file
    // system does not keep and that cannot be looked at (it is not simply gone) fails the listing.
    [[nodiscard]] FileResult List(std::vector<WalkEntry>& entries) const;
    // One look at the entry, not following a link: kind, identity, size, mode, owner and times.
    [[nodiscard]] FileResult Look(std::string_view name, ItemStatus& status) const;

    // AlreadyExists when the name is taken; mode is narrowed by the umask.
    [[nodiscard]] FileResult MakeFolder(std::string_view name, unsigned mode) const;
    // Removes a file, a link itself or any other non-folder entry; a file whose share lock another
    // open of ours holds gives SharingViolation. A folder gives AccessDenied. Counts the Delete fault.
    [[nodiscard]] FileResult RemoveFile(std::string_view name) const;
    // Removes an empty sub-folder: NotEmpty while it holds entries. Counts the Delete fault.
    [[nodiscard]] FileResult RemoveFolder(std::string_view name) const;
    // Renames an entry into another open folder (or this one). Without replace, any item at the new
    // name gives AlreadyExists; with it, a file there is replaced (never written through when it is a
    // link), unless another open of ours holds its share lock (SharingViolation). Counts the Rename
    // fault.
    [[nodiscard]] FileResult Rename(std::string_view name, const Folder& to, std::string_view newName,
                                    bool replace) const;

    // The folder's own permission bits, also on a folder held only to name it.
    [[nodiscard]] FileResult SetMode(std::uint32_t mode) const;
    // Makes the folder's entries durable. Counts the Sync fault.
    [[nodiscard]] FileResult Sync() const;

    // How the folder was when it was opened.
    const ItemStatus& Status() const { return status_; }
    bool IsOpen() const { return fd_.IsOpen(); }
    int Descriptor() const { return fd_.Get(); }
    void Close() { fd_.Reset(); }

private:
    [[nodiscard]] FileResult OpenAt(int dirFd, const char* native, const ItemIdentity* seen);

    UniqueFd fd_;
    ItemStatus status_;
};

// Deletes the sub-folder `name` of parent and everything below it, making each folder writable first;
// pathUnits is the length of the path that names that folder. A link below is removed itself, never
// followed; a link or anything else at `name` is no folder and refuses, and so does, with `seen`, a
// folder other than the one a look at the name found. Stops with false at the first entry that cannot
// be deleted, whose name is no valid text or whose path would reach 260 units; what was deleted before
// stays deleted.
[[nodiscard]] bool DeleteTreeIn(const Folder& parent, std::string_view name, std::size_t pathUnits,
                                const ItemIdentity* seen = nullptr);

// Deletes everything below the open `folder` by its descriptor, wherever its name is by then, and then
// the name `name` in parent while that still holds this very folder: another folder moved there stays.
// pathUnits as for DeleteTreeIn; false when anything of it is left.
[[nodiscard]] bool DeleteHeldTree(const Folder& parent, std::string_view name, const Folder& folder,
                                  std::size_t pathUnits);

// Test seam: runs after every folder listing, before the walk acts on what it listed, so that a test
// can change the tree at that very step. nullptr removes it. Programs never set it.
using ListedHook = void (*)(const std::vector<WalkEntry>& listed);
void SetListedHook(ListedHook hook);

// Test seam: listings take no entry's kind from the file system, as on one that keeps none, and look
// at each entry instead. Programs never set it.
void IgnoreEntryTypes(bool ignored);

// Test seam: runs once MakeFolder has made a folder, with its name, before the caller can open it, so
// that a test can put another folder at that name at that very step. nullptr removes it. Programs
// never set it.
using MadeHook = void (*)(std::string_view name);
void SetMadeHook(MadeHook hook);

} // namespace kestrum::platform

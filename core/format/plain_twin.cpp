/*
 * Deletes plain files with fallbacks and reads or writes a whole plain file. PlainTwin ties a path
 * to an object's lifetime: any file at the path is dropped when the object is made and again when
 * it is destroyed. An empty path does nothing.
 */
#include "core/format/plain_twin.h"

#include "platform/dir_listing.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"

namespace kestrum::core {

using platform::File;
using platform::FileResult;

PlainTwin::PlainTwin(std::u16string path) : path_(std::move(path)) {
    // Clears whatever file a previous run left at the path.
    Remove();
}

PlainTwin::~PlainTwin() {
    Remove();
}

void DropPlainFile(const std::u16string& path) {
    if (!platform::FileExists(path)) {
        return;
    }
    // A read-only file refuses the delete; a failure here shows there.
    (void)platform::SetFileAttributes(path, 0);
    // Stops when the delete worked or the path is no longer a plain file, so a folder is never
    // opened for cutting.
    if (platform::DeletePlainFile(path) == FileResult::Ok || platform::ItemKind(path) != platform::EntryKind::File) {
        return;
    }
    File plain;
    // When the delete fails, the contents are cut to zero under exclusive sharing, so no plain
    // bytes stay even if the second delete fails too.
    if (plain.Open(path, "r+b", platform::FileShare::Exclusive) == FileResult::Ok) {
        // Nothing else is left to try when the cut fails; the delete is tried again either way.
        (void)plain.Truncate(0);
        (void)plain.Close();
    }
    (void)platform::DeletePlainFile(path);
}

void PlainTwin::Remove() {
    if (!path_.empty()) {
        DropPlainFile(path_);
    }
}

bool ReadPlainFile(const std::u16string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
    File file;
    if (file.Open(path, "rb") != FileResult::Ok) {
        return false;
    }
    const std::int64_t size = file.Size();
    // An oversize file is refused before anything is allocated.
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    const bool complete = file.Read(bytes.data(), bytes.size()) == bytes.size();
    // False on a short read or a failed close. bytes may already be resized by then.
    return file.Close() == FileResult::Ok && complete;
}

bool WritePlainFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    File file;
    // Created private and exclusive, so no other handle shares it while it is written.
    if (file.Open(path, "wb", platform::FileShare::Exclusive, platform::FileCreation::Private) != FileResult::Ok) {
        return false;
    }
    const bool complete = file.Write(bytes.data(), bytes.size()) == bytes.size();
    return file.Close() == FileResult::Ok && complete;
}

} // namespace kestrum::core

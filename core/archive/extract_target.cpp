#include "core/archive/extract_target.h"

#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace kestrum::core::zip {

namespace {

using platform::EntryKind;
using platform::FileResult;

// A folder step: made when missing, else it must already be a folder and no link.
[[nodiscard]] bool EnsureRealFolder(const std::u16string& path) {
    auto kind = platform::ItemKind(path);
    if (!kind) {
        const FileResult made = platform::CreateDirectory(path);
        if (made == FileResult::Ok) {
            return true;
        }
        if (made != FileResult::AlreadyExists) {
            return false;
        }
        kind = platform::ItemKind(path); // made by someone else meanwhile
    }
    return kind == EntryKind::Directory;
}

} // namespace

bool MakeFoldersBelow(const std::u16string& base, std::u16string_view relative) {
    std::u16string path = base;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find(u'/', start);
        if (end == std::u16string_view::npos) {
            end = relative.size();
        }
        if (end > start) {
            if (AppendPath(path, relative.substr(start, end - start)) != kAppendPathDone || !EnsureRealFolder(path)) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

ReplacingOutput::~ReplacingOutput() {
    if (begun_) {
        RollBack();
    }
}

ArchiveResult ReplacingOutput::Begin(const std::u16string& path) {
    path_ = path;
    if (const auto kind = platform::ItemKind(path)) {
        if (*kind != EntryKind::File || (platform::GetFileAttributes(path) & platform::kFileAttributeReadOnly) != 0) {
            return ArchiveResult::CannotCreate;
        }
        std::u16string folder(platform::FindFolder(path));
        if (folder.empty()) {
            folder = u".";
        }
        if (platform::MakeTempFileName(folder, u".KSZ", u".tmp", aside_) != FileResult::Ok) {
            return ArchiveResult::CannotCreate;
        }
        if (platform::MoveFileReplace(path, aside_) != FileResult::Ok) {
            // An empty name of our own; a leftover holds no data.
            (void)platform::DeletePlainFile(aside_);
            aside_.clear();
            return ArchiveResult::CannotCreate;
        }
    }
    begun_ = true;
    // The name is free now (an existing file went aside), so appending makes a new file without the
    // truncation that has some file systems flush it on close.
    if (file_.Open(path, "ab", platform::FileShare::Exclusive) != FileResult::Ok) {
        RollBack();
        return ArchiveResult::CannotCreate;
    }
    created_ = true;
    return ArchiveResult::Ok;
}

ArchiveResult ReplacingOutput::Commit(const platform::FileTimes& times, bool readOnly) {
    bool ok = times.lastWrite.ticks == 0 || platform::ApplyFileTimes(file_, times) == FileResult::Ok;
    ok = file_.Close() == FileResult::Ok && ok;
    if (ok && readOnly) {
        ok = platform::SetFileAttributes(path_, platform::kFileAttributeReadOnly);
    }
    if (!ok) {
        RollBack();
        return ArchiveResult::WriteFailed;
    }
    begun_ = false;
    if (!aside_.empty()) {
        // The new file is in place; a leftover is the old version under a hidden name, nothing is lost.
        (void)platform::DeletePlainFile(aside_);
    }
    return ArchiveResult::Ok;
}

void ReplacingOutput::RollBack() {
    const bool created = created_;
    begun_ = false;
    created_ = false;
    if (file_.IsOpen()) {
        // The partial file is dropped below; how its close went changes nothing.
        (void)file_.Close();
    }
    // The file at path_ is the one this output made (the old one was moved away first).
    if (created && platform::ItemKind(path_) == EntryKind::File) {
        // A failed delete shows as a failed restore below, which keeps the original.
        (void)platform::SetFileAttributes(path_, 0);
        (void)platform::DeletePlainFile(path_);
    }
    if (!aside_.empty()) {
        // The user's original file: when it cannot go back under its name it stays under the aside
        // name (no sweep removes it) rather than being lost.
        if (platform::MoveFileReplace(aside_, path_) == FileResult::Ok) {
            aside_.clear();
        }
    }
}

} // namespace kestrum::core::zip

#include "core/archive/extract_target.h"

#include "platform/durable_file.h"
#include "platform/file_attributes.h"
#include "platform/text.h"

namespace kestrum::core::zip {

namespace {

using platform::EntryKind;
using platform::FileResult;

// A folder step: made when missing, else it must already be a folder and no link.
[[nodiscard]] bool OpenRealFolder(const platform::Folder& parent, const std::string& name, platform::Folder& folder) {
    FileResult opened = folder.OpenChild(parent, name);
    if (opened == FileResult::NotFound) {
        const FileResult made = parent.MakeFolder(name, 0777);
        if (made != FileResult::Ok && made != FileResult::AlreadyExists) {
            return false;
        }
        opened = folder.OpenChild(parent, name); // made here, or by someone else meanwhile
    }
    return opened == FileResult::Ok;
}

} // namespace

void FolderChain::Reset(const platform::Folder* base) {
    base_ = base;
    steps_.clear();
}

std::shared_ptr<const platform::Folder> FolderChain::Reach(std::u16string_view relative) {
    if (base_ == nullptr) {
        return nullptr;
    }
    std::size_t depth = 0;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find(u'/', start);
        if (end == std::u16string_view::npos) {
            end = relative.size();
        }
        if (end > start) {
            const std::string step = platform::ToUtf8(relative.substr(start, end - start));
            if (depth < steps_.size() && steps_[depth].first != step) {
                steps_.resize(depth);
            }
            if (depth == steps_.size()) {
                const platform::Folder& parent = depth == 0 ? *base_ : *steps_[depth - 1].second;
                auto folder = std::make_shared<platform::Folder>();
                if (!OpenRealFolder(parent, step, *folder)) {
                    steps_.resize(depth);
                    return nullptr;
                }
                steps_.emplace_back(step, std::move(folder));
            }
            ++depth;
        }
        start = end + 1;
    }
    steps_.resize(depth);
    if (depth == 0) {
        return std::shared_ptr<const platform::Folder>(std::shared_ptr<void>(), base_);
    }
    return steps_.back().second;
}

ReplacingOutput::~ReplacingOutput() {
    if (begun_) {
        RollBack();
    }
}

ArchiveResult ReplacingOutput::Begin(const platform::Folder& folder, std::string_view name) {
    folder_ = &folder;
    name_ = name;
    // Almost every entry is a new name in the private folder being unpacked: an open that makes the file
    // stands for the look, and no other open can reach it to need a share lock.
    if (file_.OpenIn(folder, name_, "ab", platform::FileShare::Unlocked, platform::FileCreation::Fresh) ==
        FileResult::Ok) {
        begun_ = true;
        created_ = true;
        return ArchiveResult::Ok;
    }
    if (file_.LastError() != FileResult::AlreadyExists) {
        return ArchiveResult::CannotCreate;
    }
    platform::ItemStatus existing;
    if (folder.Look(name_, existing) == FileResult::Ok) {
        if (existing.kind != EntryKind::File || (existing.mode & 0200) == 0) {
            return ArchiveResult::CannotCreate;
        }
        FileResult moved = FileResult::AlreadyExists;
        for (int attempt = 0; attempt < 16 && moved == FileResult::AlreadyExists; ++attempt) {
            aside_ = platform::ToUtf8(platform::RandomName(u".KSZ", u".tmp"));
            moved = aside_.size() > 4 ? folder.Rename(name_, folder, aside_, false) : FileResult::Failed;
        }
        if (moved != FileResult::Ok) {
            aside_.clear();
            return ArchiveResult::CannotCreate;
        }
    }
    begun_ = true;
    // The name is free now (an existing file went aside), so appending makes a new file without the
    // truncation that has some file systems flush it on close.
    if (file_.OpenIn(folder, name_, "ab", platform::FileShare::Exclusive) != FileResult::Ok) {
        RollBack();
        return ArchiveResult::CannotCreate;
    }
    created_ = true;
    return ArchiveResult::Ok;
}

ArchiveResult ReplacingOutput::Commit(const platform::FileTimes& times, bool readOnly) {
    bool ok = times.lastWrite.ticks == 0 || platform::ApplyFileTimes(file_, times) == FileResult::Ok;
    ok = (!readOnly || platform::SetReadOnly(file_)) && ok;
    ok = file_.Close() == FileResult::Ok && ok;
    if (!ok) {
        RollBack();
        return ArchiveResult::WriteFailed;
    }
    begun_ = false;
    if (!aside_.empty()) {
        // The new file is in place; a leftover is the old version under a hidden name, nothing is lost.
        (void)folder_->RemoveFile(aside_);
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
    // The file at the name is the one this output made (the old one was moved away first).
    platform::ItemStatus made;
    if (created && folder_->Look(name_, made) == FileResult::Ok && made.kind == EntryKind::File) {
        // A failed delete shows as a failed restore below, which keeps the original.
        (void)folder_->RemoveFile(name_);
    }
    if (!aside_.empty()) {
        // The user's original file: when it cannot go back under its name it stays under the aside
        // name (no sweep removes it) rather than being lost.
        if (folder_->Rename(aside_, *folder_, name_, true) == FileResult::Ok) {
            aside_.clear();
        }
    }
}

} // namespace kestrum::core::zip

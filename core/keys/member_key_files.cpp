/*
 * Maps member-key file names to paths in the data folder's Work subfolder, and deletes a work copy
 * together with its .tmp twin. DeleteWorkCopy checks each name with IsPlainFileName before
 * building paths, so a name holding '/' or a dot-name builds no path. DeleteIfPresent reads
 * attributes first, so a missing path or a folder is skipped before DropPlainFile is called.
 */
#include "core/keys/member_key_files.h"

#include "core/engine/engine_paths.h"
#include "core/engine/job_folder.h"
#include "core/format/plain_twin.h"
#include "core/fs/path_append.h"
#include "platform/file_attributes.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

[[nodiscard]] bool IsFullPath(std::u16string_view name) {
    return !name.empty() && name.front() == u'/';
}

} // namespace

bool IsPlainFileName(std::u16string_view name) {
    return !name.empty() && name.find(u'/') == std::u16string_view::npos && name != u"." && name != u"..";
}

bool MemberKeyWorkPath(std::u16string_view name, std::u16string& path) {
    // A name starting with '/' is used as it is, with only its length checked.
    if (IsFullPath(name)) {
        if (name.size() >= platform::kMaxPath) {
            return false;
        }
        path = name;
        return true;
    }
    std::u16string composed = DataSubFolder(u"Work");
    // An empty result means DataSubFolder gave no folder; on any failure `path` is left untouched.
    if (composed.empty() || AppendPath(composed, name) != kAppendPathDone) {
        return false;
    }
    path = std::move(composed);
    return true;
}

std::u16string WithTmpExtension(std::u16string_view name) {
    return WithoutExtension(name) + u".tmp";
}

void DeleteIfPresent(const std::u16string& path) {
    const std::uint32_t attributes = platform::GetFileAttributes(path);
    if (attributes == platform::kInvalidFileAttributes || (attributes & platform::kFileAttributeDirectory) != 0) {
        return;
    }
    DropPlainFile(path);
}

void DeleteWorkCopy(std::u16string_view name) {
    if (!IsPlainFileName(name)) {
        return;
    }
    // Example: "key.tam" yields Work/key.tam and Work/key.tmp, and each is deleted only if it is a
    // file.
    for (const std::u16string& each : {std::u16string(name), WithTmpExtension(name)}) {
        std::u16string path;
        if (MemberKeyWorkPath(each, path)) {
            DeleteIfPresent(path);
        }
    }
}

} // namespace kestrum::core

#include "core/engine/job_folder.h"

#include <array>
#include <cstdint>
#include <vector>

#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/secure_random.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

constexpr std::u16string_view kJobPrefix = u"job-";
constexpr int kNameTries = 8;

void RemoveStaleJobs(const std::u16string& folder) {
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(folder, entries) != platform::FileResult::Ok) {
        return;
    }
    for (const auto& entry : entries) {
        if (entry.kind != platform::EntryKind::Directory || !entry.exactName ||
            !std::u16string_view(entry.name).starts_with(kJobPrefix)) {
            continue;
        }
        std::u16string path = folder;
        if (AppendPath(path, entry.name) == kAppendPathDone) {
            DeleteFolderTree(path);
        }
    }
}

std::u16string MakeJobFolder(const std::u16string& parent) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::array<std::uint8_t, 4> random{};
        if (!platform::FillSecureRandom(random.data(), random.size())) {
            return {};
        }
        std::u16string name(kJobPrefix);
        for (const std::uint8_t b : random) {
            name.push_back(kHex[b >> 4]);
            name.push_back(kHex[b & 0xF]);
        }
        std::u16string path = parent;
        if (AppendPath(path, name) != kAppendPathDone) {
            return {};
        }
        const platform::FileResult made = platform::CreateDirectory(path, 0700);
        if (made == platform::FileResult::Ok) {
            return path;
        }
        if (made != platform::FileResult::AlreadyExists) {
            return {};
        }
    }
    return {};
}

} // namespace

std::u16string DataSubFolder(std::u16string_view name) {
    std::u16string path = platform::KestrumDataFolder();
    if (path.size() >= platform::kMaxPath) {
        return {};
    }
    platform::CreateDirectory(path, 0700);
    if (AppendPath(path, name) != kAppendPathDone) {
        return {};
    }
    platform::CreateDirectory(path, 0700);
    return platform::IsDirectory(path) ? path : std::u16string();
}

JobFolders::~JobFolders() {
    for (const std::u16string* folder : {&work_, &zip_}) {
        if (!folder->empty()) {
            DeleteFolderTree(*folder);
        }
    }
}

bool JobFolders::Create() {
    const std::u16string work = DataSubFolder(u"Work");
    const std::u16string zip = DataSubFolder(u"Zip");
    if (work.empty() || zip.empty()) {
        return false;
    }
    RemoveStaleJobs(work);
    RemoveStaleJobs(zip);
    work_ = MakeJobFolder(work);
    zip_ = MakeJobFolder(zip);
    return !work_.empty() && !zip_.empty();
}

} // namespace kestrum::core

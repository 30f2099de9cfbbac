/*
 * Carries the user's settings across a reinstallation in two runs that mirror each other item by
 * item. Profile values named in the item tables are read from the registry into an IniDocument,
 * which is written as the config file. The two registry blobs, the protected start-up password,
 * the data files and the Target skin tree each go to files of their own in the work folder. The
 * restore reads each item back and writes it in place. Every step reports into one Steps object,
 * so all steps run and the result only says whether any of them failed.
 */
#include "update/updatetool/settings_carry_over.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "core/protect/data_protection.h"
#include "platform/dir_listing.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/private_file.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "update/common/ini_document.h"
#include "update/updatetool/copy_folder_tree.h"
#include "update/updatetool/work_folder.h"

namespace kestrum::update {

namespace {

using platform::RegistryResult;

enum class ValueKind {
    kString,          // carried when present, restored when not empty
    kNumber,          // carried when present, restored whatever its value, 0 included
    kNumberSavedOnly, // carried, never written back
    kProtectedString, // carried only in the user's protected form, never in clear text
};

// The registry key made from section by ProfileSectionKey also serves as the ini section name on
// both sides, so save and restore find the same entry; for example, the key for Target\Position
// holds x and y.
struct ProfileItem {
    std::u16string_view section;
    std::u16string_view name;
    ValueKind kind;
};

constexpr ProfileItem kDefaultItems[] = {
    {u"Default", u"bottom", ValueKind::kString},          {u"Default", u"left", ValueKind::kString},
    {u"Default", u"right", ValueKind::kString},           {u"Default", u"top", ValueKind::kString},
    {u"Default", u"grpPos", ValueKind::kNumberSavedOnly},
};

constexpr ProfileItem kSettingsItems[] = {
    {u"Settings", u"dblclk", ValueKind::kNumber},       {u"Settings", u"delLock", ValueKind::kNumber},
    {u"Settings", u"delPlain", ValueKind::kNumber},     {u"Settings", u"dnd", ValueKind::kNumber},
    {u"Settings", u"lockMode", ValueKind::kNumber},     {u"Settings", u"loginMode", ValueKind::kNumber},
    {u"Settings", u"loginModeStr", ValueKind::kString}, {u"Settings", u"plainLoginPass", ValueKind::kProtectedString},
    {u"Settings", u"scrMode", ValueKind::kNumber},      {u"Settings", u"unlockMode", ValueKind::kNumber},
    {u"Settings", u"lockPath", ValueKind::kString},     {u"Settings", u"unlockPath", ValueKind::kString},
};

constexpr ProfileItem kTargetItems[] = {
    {u"Target", u"path", ValueKind::kString},
    {u"Target\\Position", u"x", ValueKind::kNumber},
    {u"Target\\Position", u"y", ValueKind::kNumber},
};

// blockBytes is the size of one block: the save skips a value larger than one block, and the
// restore writes only the last whole block of the file.
struct BlobItem {
    std::u16string_view section;
    std::u16string_view name;
    std::u16string_view file;
    int blockBytes;
};

constexpr BlobItem kPasswordBlob{u"Login", u"pw", kPasswordFileName, kPasswordBlobBytes};
constexpr BlobItem kSelectedGroupBlob{u"Default", u"selGrp", kSelectedGroupFileName, kSelectedGroupBlobBytes};

// Copied one by one between the data folder and the work folder under the same names; a name that
// is not a plain file is skipped.
constexpr std::u16string_view kDataFiles[] = {kStoreFileName, u"ksttgt.gid", u"ignorelst.gid"};
constexpr std::u16string_view kTargetFolder = u"Target";
// Upper bound passed to every ReadPrivateFile call here, for the config file and the .dat files
// alike.
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// A step's outcome is remembered and the run goes on, so one damaged item costs nothing else.
class Steps {
public:
    void Fail() { failed_ = true; }
    // Failure is sticky: once any step has failed, later successes do not clear it.
    void Check(bool ok) { failed_ = failed_ || !ok; }
    int Result() const { return failed_ ? kCarryOverFailed : kCarryOverDone; }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

// Puts the Kestrum data folder in path and appends name; returns false when AppendPath refuses the
// joined path.
bool DataItemPath(std::u16string_view name, std::u16string& path) {
    path = platform::KestrumDataFolder();
    return core::AppendPath(path, name) == core::kAppendPathDone;
}

bool MakeDataFolder() {
    return platform::CreateDirectories(platform::KestrumDataFolder(), 0700) == platform::FileResult::Ok;
}

// The tool has no window: what the starter needs to know to mend a failed step goes to standard error.
void ReportProtectionFailure(std::u16string_view what, int result) {
    // kProtectNoKey points at the key file the user must mend; any other failing result is
    // reported as damage or a foreign owner.
    std::cerr << "KestrumUpdateTool: " << platform::ToUtf8(what) << ": "
              << (result == core::kProtectNoKey
                      ? "the protection key " + platform::ToUtf8(core::ProtectKeyPath()) +
                            " cannot be read; it must be a 32-byte file of this user with no access for others"
                      : std::string("the protected value is damaged or belongs to another user"))
              << std::endl;
}

// --- save ---

void SaveProtectedString(const ProfileItem& item, Steps& steps) {
    platform::RegistryValue value;
    // The raw value is read so that its type decides the branch; a missing value is fine, and any
    // other read error fails the step.
    const auto read = platform::GetValue(platform::ProfileSectionKey(item.section), item.name, value);
    if (read != RegistryResult::kSuccess) {
        steps.Check(read == RegistryResult::kNotFound);
        return;
    }
    std::vector<std::uint8_t> sealed;
    if (value.type == platform::RegistryType::kSz) {
        // A value that cannot be protected is never carried in clear text, and the save says it failed.
        const int protectedResult = core::ProtectData(value.data, sealed);
        // WipeSecret runs on the clear text before the result is checked, so the failing path
        // passes through it too.
        core::WipeSecret(value.data);
        if (protectedResult != core::kProtectDone) {
            ReportProtectionFailure(u"the start-up password was not saved", protectedResult);
            steps.Fail();
            return;
        }
    } else if (value.type == platform::RegistryType::kBinary) {
        // RestoreProtectedString writes the sealed bytes back as a binary value, so a second
        // carry-over takes this branch and copies them unchanged.
        sealed = value.data; // already the protected form of an earlier restore
    } else {
        // A value of any other type is left behind without failing the save.
        return;
    }
    std::u16string path;
    steps.Check(WorkItemPath(kProtectedPasswordFileName, path) &&
                platform::WriteNewPrivateFile(path, sealed) == platform::kPrivateFileDone);
}

void SaveProfileItems(std::span<const ProfileItem> items, IniDocument& ini, Steps& steps) {
    for (const auto& item : items) {
        const std::u16string key = platform::ProfileSectionKey(item.section);
        if (item.kind == ValueKind::kProtectedString) {
            SaveProtectedString(item, steps);
            continue;
        }
        RegistryResult read;
        if (item.kind == ValueKind::kString) {
            std::u16string text;
            read = platform::GetStringValue(key, item.name, text);
            if (read == RegistryResult::kSuccess) {
                ini.Set(key, item.name, text);
            }
        } else {
            std::uint32_t number = 0;
            read = platform::GetDwordValue(key, item.name, number);
            if (read == RegistryResult::kSuccess) {
                // The DWORD is written as a signed decimal, so 4294967295 becomes "-1";
                // ParseNumber accepts that form on restore.
                ini.Set(key, item.name, platform::FromUtf8(std::to_string(static_cast<std::int32_t>(number))));
            }
        }
        // Missing keys and values, and values of another type, are not carried; an unreadable hive fails.
        steps.Check(read != RegistryResult::kFailure);
    }
}

void SaveBlob(const BlobItem& blob, Steps& steps) {
    platform::RegistryValue value;
    const auto read = platform::GetValue(platform::ProfileSectionKey(blob.section), blob.name, value);
    if (read != RegistryResult::kSuccess) {
        steps.Check(read == RegistryResult::kNotFound);
        return;
    }
    // An empty value, or one larger than a block, is not carried and does not fail the save, so at
    // most one block reaches the file.
    if (value.data.empty() || value.data.size() > static_cast<std::size_t>(blob.blockBytes)) {
        return;
    }
    std::u16string path;
    steps.Check(WorkItemPath(blob.file, path) &&
                platform::WriteNewPrivateFile(path, value.data) == platform::kPrivateFileDone);
}

void SaveDataFiles(Steps& steps) {
    // A failure to make the data folder is recorded, while the files are still tried one by one.
    steps.Check(MakeDataFolder());
    for (auto name : kDataFiles) {
        std::u16string source, target;
        if (!DataItemPath(name, source)) {
            steps.Fail();
            continue;
        }
        // Missing names, folders and links in the data folder are skipped without failing.
        if (platform::ItemKind(source) != platform::EntryKind::File) {
            continue;
        }
        steps.Check(WorkItemPath(name, target) &&
                    platform::CopyFileTo(source, target, true) == platform::FileResult::Ok);
    }
}

void CopyTargetFolder(const std::u16string& source, const std::u16string& target, Steps& steps) {
    // No Target folder means there are no skins to carry, which is not a failure.
    if (platform::ItemKind(source) != platform::EntryKind::Directory) {
        return;
    }
    // The target is made with its parents first; passing source as both folder and root makes
    // every relative path start at the top of the tree.
    steps.Check(platform::CreateDirectories(target, 0700) == platform::FileResult::Ok &&
                CopyFolderTree(source, source, target) == kFolderTreeCopied);
}

bool DataTargetPath(std::u16string& path) {
    return DataItemPath(kTargetFolder, path);
}

// A left-over work folder (a failed restore) goes first; a link or file in its place is removed itself.
bool ClearWorkFolder() {
    // The path is built here instead of through MakeWorkFolder, because that would make the folder
    // that is about to be deleted.
    std::u16string folder = platform::DiskTempFolder();
    if (folder.empty() || core::AppendPath(folder, kWorkFolderName) != core::kAppendPathDone) {
        return false;
    }
    const auto kind = platform::ItemKind(folder);
    if (kind == platform::EntryKind::Directory) {
        return core::DeleteFolderTree(folder) == core::kFolderTreeDeleted;
    }
    return !kind || platform::DeletePlainFile(folder) == platform::FileResult::Ok;
}

// --- restore ---

bool ParseNumber(std::u16string_view text, std::uint32_t& number) {
    const std::string narrow = platform::ToUtf8(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // The whole text must be a decimal number in [INT32_MIN, UINT32_MAX], which covers both the
    // signed form written by the save and plain unsigned values; "-1" becomes 4294967295, while
    // "4294967296", " 1" and "1x" are refused.
    if (error != std::errc() || end != narrow.data() + narrow.size() || value < INT32_MIN || value > UINT32_MAX) {
        return false;
    }
    number = static_cast<std::uint32_t>(value);
    return true;
}

void RestoreProtectedString(const ProfileItem& item, Steps& steps) {
    std::u16string path;
    std::vector<std::uint8_t> sealed, plain;
    if (!WorkItemPath(kProtectedPasswordFileName, path)) {
        steps.Fail();
        return;
    }
    // A missing file means no password was saved and is not a failure; any other failed read is.
    const int read = platform::ReadPrivateFile(path, sealed, kMaxConfigBytes);
    if (read == platform::kPrivateFileMissing) {
        return;
    }
    if (read != platform::kPrivateFileDone) {
        steps.Fail();
        return;
    }
    // Opened only to prove it is this user's and whole; the registry gets the protected form again.
    const int opened = core::UnprotectData(sealed, plain);
    core::WipeSecret(plain);
    if (opened != core::kProtectDone) {
        ReportProtectionFailure(u"the start-up password was not restored", opened);
    }
    // A sealed value that cannot be opened is not written, and the step fails after the report.
    steps.Check(opened == core::kProtectDone &&
                platform::SetBinaryValue(platform::ProfileSectionKey(item.section), item.name, sealed,
                                         platform::MissingKey::kCreate) == RegistryResult::kSuccess);
}

void RestoreProfileItems(std::span<const ProfileItem> items, const IniDocument& ini, Steps& steps) {
    for (const auto& item : items) {
        const std::u16string key = platform::ProfileSectionKey(item.section);
        if (item.kind == ValueKind::kProtectedString) {
            RestoreProtectedString(item, steps);
            continue;
        }
        const auto text = ini.Get(key, item.name);
        // A value that was never saved is left as it is in the registry.
        if (!text || item.kind == ValueKind::kNumberSavedOnly) {
            continue;
        }
        if (item.kind == ValueKind::kString) {
            // An empty string is not written back, so an empty saved value leaves the current
            // registry value in place.
            if (!text->empty()) {
                steps.Check(platform::SetStringValue(key, item.name, *text, platform::MissingKey::kCreate) ==
                            RegistryResult::kSuccess);
            }
            continue;
        }
        std::uint32_t number = 0;
        // Text that does not parse fails the step instead of writing a guessed number.
        steps.Check(ParseNumber(*text, number) &&
                    platform::SetDwordValue(key, item.name, number, platform::MissingKey::kCreate) ==
                        RegistryResult::kSuccess);
    }
}

void RestoreBlob(const BlobItem& blob, Steps& steps) {
    std::u16string path;
    std::vector<std::uint8_t> bytes;
    if (!WorkItemPath(blob.file, path)) {
        steps.Fail();
        return;
    }
    const int read = platform::ReadPrivateFile(path, bytes, kMaxConfigBytes);
    // A missing or empty file means nothing was saved for this blob.
    if (read == platform::kPrivateFileMissing || (read == platform::kPrivateFileDone && bytes.empty())) {
        return;
    }
    const auto block = static_cast<std::size_t>(blob.blockBytes);
    // The size must be a whole number of blocks, and only the last block is written: for the
    // password blob, an 864-byte file gives the 432 bytes from offset 432.
    if (read != platform::kPrivateFileDone || bytes.size() % block != 0) {
        steps.Fail();
        return;
    }
    const std::span<const std::uint8_t> last(bytes.data() + bytes.size() - block, block);
    steps.Check(platform::SetBinaryValue(platform::ProfileSectionKey(blob.section), blob.name, last,
                                         platform::MissingKey::kCreate) == RegistryResult::kSuccess);
}

void RestoreDataFiles(Steps& steps) {
    steps.Check(MakeDataFolder());
    for (auto name : kDataFiles) {
        std::u16string source, target;
        if (!WorkItemPath(name, source) || !DataItemPath(name, target)) {
            steps.Fail();
            continue;
        }
        if (platform::ItemKind(source) == platform::EntryKind::File) {
            // The copy lands under a temporary name and is renamed over the old store, never written into it.
            steps.Check(platform::CopyFileTo(source, target, false) == platform::FileResult::Ok);
        }
    }
}

bool ReadConfig(IniDocument& ini) {
    std::u16string path;
    std::vector<std::uint8_t> bytes;
    if (!WorkItemPath(kConfigFileName, path)) {
        return false;
    }
    const int read = platform::ReadPrivateFile(path, bytes, kMaxConfigBytes);
    if (read == platform::kPrivateFileDone) {
        ini = IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // A missing config file leaves ini empty and still counts as read, so the profile values are
    // then all skipped; only kPrivateFileFailed fails the step.
    return read != platform::kPrivateFileFailed;
}

} // namespace

int SaveSettings() {
    std::u16string folder;
    // Without an emptied and freshly made work folder nothing is saved; this is the only early
    // return, and all later steps run.
    if (!ClearWorkFolder() || !MakeWorkFolder(folder)) {
        return kCarryOverFailed;
    }
    Steps steps;
    IniDocument ini;
    SaveProfileItems(kDefaultItems, ini, steps);
    SaveBlob(kPasswordBlob, steps);
    SaveProfileItems(kSettingsItems, ini, steps);
    SaveProfileItems(kTargetItems, ini, steps);
    // The config file is written only when some value was read, so its absence on restore is
    // expected.
    if (!ini.empty()) {
        const std::string text = ini.Serialize();
        std::u16string path;
        steps.Check(WorkItemPath(kConfigFileName, path) &&
                    platform::WriteNewPrivateFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                                  text.size())) == platform::kPrivateFileDone);
    }
    SaveBlob(kSelectedGroupBlob, steps);
    SaveDataFiles(steps);

    std::u16string source, target;
    if (DataTargetPath(source) && WorkItemPath(kTargetFolder, target)) {
        CopyTargetFolder(source, target, steps);
    } else {
        steps.Fail();
    }
    return steps.Result();
}

int RestoreSettings() {
    Steps steps;
    IniDocument ini;
    // The read result is recorded but the restore goes on, so blobs, files and skins are still put
    // back when the config file is unreadable.
    steps.Check(ReadConfig(ini));
    RestoreProfileItems(kDefaultItems, ini, steps);
    RestoreBlob(kPasswordBlob, steps);
    RestoreProfileItems(kSettingsItems, ini, steps);
    RestoreProfileItems(kTargetItems, ini, steps);
    RestoreBlob(kSelectedGroupBlob, steps);
    RestoreDataFiles(steps);

    std::u16string source, target;
    if (WorkItemPath(kTargetFolder, source) && DataTargetPath(target)) {
        CopyTargetFolder(source, target, steps);
    } else {
        steps.Fail();
    }
    // A failed step keeps the work folder, so the saved copies are still there for another
    // restore.
    if (steps.failed()) {
        return kCarryOverFailed;
    }
    // Even after every step succeeded, a work folder that cannot be deleted turns the result into
    // kCarryOverFailed.
    return RemoveWorkFolder() == kWorkFolderRemoved ? kCarryOverDone : kCarryOverFailed;
}

} // namespace kestrum::update

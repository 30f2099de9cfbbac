/*
 * Unpacks an installer package into a staging folder and reads its manifest, checking each listed
 * file against what was unpacked. OpenPackage runs ExtractAll, which measures the archive through
 * FitsTheLimits before it writes anything. It then runs ReadPackageManifest, which fills a local
 * manifest and copies it to the caller only when every section and both codes pass. On any failure
 * the caller's manifest is left as it was.
 */
#include "update/msiexec/package.h"

#include "core/archive/archive_reader.h"
#include "core/archive/folder_archiver.h"
#include "platform/dir_listing.h"
#include "platform/file_ops.h"
#include "platform/private_file.h"
#include "platform/text.h"
#include "update/common/ini_document.h"
#include "update/msiexec/product_database.h"

namespace kestrum::update {

namespace {

constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

// A package is a file the user may have been handed: it is held to what a locked folder may hold, and
// unpacked only when it fits, so that a crafted one cannot fill the disk before anything is asked.
bool FitsTheLimits(core::ArchiveReader& reader, std::int32_t count, const std::u16string& stagingFolder) {
    // The entry count is checked first, before any item is read.
    if (count > core::kMaxArchiveEntries) {
        return false;
    }
    std::uint64_t total = 0;
    core::ArchiveItem item;
    for (std::int32_t i = 0; i < count; ++i) {
        if (reader.GetItem(i, item) != core::ArchiveResult::Ok) {
            return false;
        }
        // Folders add nothing; files of 10 and 20 bytes plus one folder give a total of 30.
        total += item.IsFolder() ? 0 : item.uncompressedSize;
    }
    std::uint64_t free = 0;
    // When the free space cannot be read, only the fixed limits apply.
    const bool told = platform::FreeSpace(stagingFolder, free) == platform::FileResult::Ok;
    return total <= core::kMaxPackedTotal && !reader.SawZip64() && (!told || total <= free);
}

bool ExtractAll(const std::u16string& packagePath, const std::u16string& stagingFolder) {
    core::ArchiveReader reader;
    core::ArchiveItem item;
    if (reader.Open(packagePath) != core::ArchiveResult::Ok ||
        reader.SetBaseFolder(stagingFolder) != core::ArchiveResult::Ok ||
        reader.GetItem(-1, item) != core::ArchiveResult::Ok) {
        return false;
    }
    // GetItem(-1) reports the number of entries in item.index; that number drives both the limit
    // check and the extract loop.
    const std::int32_t count = item.index;
    if (!FitsTheLimits(reader, count, stagingFolder)) {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // The reader refuses absolute names and ".." steps, so nothing lands outside the staging folder.
        if (reader.GetItem(i, item) != core::ArchiveResult::Ok ||
            reader.ExtractItem(i, item.name) != core::ArchiveResult::Ok) {
            return false;
        }
    }
    // The result of Close decides success, so an error that only shows on closing still fails the
    // package.
    return reader.Close() == core::ArchiveResult::Ok;
}

// Accepts a relative path made of non-empty parts, none of which is "." or "..". "bin/app" passes.
// "bin//app", "./x" and "a/" all fail, because a trailing slash leaves an empty last part.
bool IsPlainRelative(std::u16string_view path) {
    if (path.empty() || path.front() == u'/') {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(u'/', start), path.size());
        const auto part = path.substr(start, end - start);
        if (part.empty() || part == u"." || part == u"..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The listed path is looked up only inside its own staging subfolder (lib, share or autostart),
// and it must be a regular file there.
bool PresentFile(const std::u16string& stagingFolder, std::u16string_view folder, std::u16string_view path) {
    return IsPlainRelative(path) && platform::ItemKind(stagingFolder + u"/" + std::u16string(folder) + u"/" +
                                                       std::u16string(path)) == platform::EntryKind::File;
}

} // namespace

int OpenPackage(const std::u16string& packagePath, const std::u16string& stagingFolder, PackageManifest& manifest) {
    if (!ExtractAll(packagePath, stagingFolder)) {
        return kPackageUnreadable;
    }
    return ReadPackageManifest(stagingFolder, manifest);
}

int ReadPackageManifest(const std::u16string& stagingFolder, PackageManifest& manifest) {
    std::vector<std::uint8_t> bytes;
    if (platform::ReadPrivateFile(stagingFolder + u"/manifest.ini", bytes, kMaxManifestBytes) !=
        platform::kPrivateFileDone) {
        return kPackageInvalid;
    }
    const auto ini = IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    PackageManifest read;
    read.name = ini.Get(u"Product", u"Name").value_or(u"");
    // Both codes are upper-cased before they are checked, so later comparisons and record names
    // see one spelling.
    read.productCode = NormalProductCode(ini.Get(u"Product", u"ProductCode").value_or(u""));
    read.upgradeCode = NormalProductCode(ini.Get(u"Product", u"UpgradeCode").value_or(u""));
    read.version = ini.Get(u"Product", u"Version").value_or(u"");
    read.upgradeMinVersion = ini.Get(u"Upgrade", u"MinVersion").value_or(u"");
    read.upgradeMaxVersion = ini.Get(u"Upgrade", u"MaxVersion").value_or(u"");
    read.confSaveWhenUpdate = ini.Get(u"Upgrade", u"ConfSaveWhenUpdate").value_or(u"");
    read.confRestoreWhenUpdate = ini.Get(u"Upgrade", u"ConfRestoreWhenUpdate").value_or(u"");
    read.commitActions = ini.GetList(u"CommitActions");
    read.removeActions = ini.GetList(u"RemoveActions");
    for (const auto& line : ini.GetList(u"Files")) {
        // "<kind> <path>": launcher, program or file.
        const auto blank = line.find(u' ');
        const auto kind = line.substr(0, blank);
        // A line with no blank gets an empty path, which PresentFile rejects below.
        PackageFile file{blank == std::u16string::npos ? u"" : line.substr(blank + 1), FileKind::kFile};
        file.kind = kind == u"launcher"  ? FileKind::kLauncher
                    : kind == u"program" ? FileKind::kProgram
                                         : FileKind::kFile;
        // An unknown kind is refused here, even though the mapping above would have taken it as
        // kFile.
        if ((kind != u"launcher" && kind != u"program" && kind != u"file") ||
            !PresentFile(stagingFolder, u"lib", file.path)) {
            return kPackageInvalid;
        }
        read.files.push_back(std::move(file));
    }
    for (auto& path : ini.GetList(u"Data")) {
        if (!PresentFile(stagingFolder, u"share", path)) {
            return kPackageInvalid;
        }
        read.dataFiles.push_back(std::move(path));
    }
    for (auto& name : ini.GetList(u"Autostart")) {
        // Straight in the autostart folder, where the desktop looks for them.
        if (name.find(u'/') != std::u16string::npos || !name.ends_with(u".desktop") ||
            !PresentFile(stagingFolder, u"autostart", name)) {
            return kPackageInvalid;
        }
        read.autostartEntries.push_back(std::move(name));
    }
    // Split at the first blank: "text/plain app.desktop" gives the MIME type text/plain and the
    // entry app.desktop; any later blanks stay in the entry.
    for (const auto& line : ini.GetList(u"Defaults")) {
        const auto blank = line.find(u' ');
        if (blank == std::u16string::npos) {
            return kPackageInvalid;
        }
        read.defaults.push_back({line.substr(0, blank), line.substr(blank + 1)});
    }
    // The name is not required, and the version only has to be non-empty; its form is not checked
    // here.
    if (!IsProductCode(read.productCode) || !IsProductCode(read.upgradeCode) || read.version.empty()) {
        return kPackageInvalid;
    }
    manifest = std::move(read);
    return kPackageOpened;
}

} // namespace kestrum::update

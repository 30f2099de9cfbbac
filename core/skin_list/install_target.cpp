#include "core/skin_list/install_target.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/fs/path_append.h"
#include "core/skin/target_skin.h"
#include "core/skin_list/target_list.h"
#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/file_below.h"
#include "platform/file_ops.h"

namespace kestrum::core {

namespace {

[[nodiscard]] std::u16string_view FileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The skin's copy in the Target folder: the very bytes that were checked, flushed with its name; a
// missing folder shows as a failed copy.
[[nodiscard]] bool WriteTargetFile(std::span<const std::uint8_t> bytes, const std::u16string& destination) {
    const std::u16string folder = TargetFolder();
    (void)platform::CreateDirectories(folder, 0700);
    return platform::WriteFileBelow(folder, FileNameOf(destination), bytes, 0600) == platform::FileResult::Ok &&
           platform::SyncFolderOf(destination) == platform::FileResult::Ok;
}

} // namespace

int InstallTargetFile(CipherContext& context, const std::u16string& source, bool silent,
                      std::u16string_view builtInName, std::optional<ScreenSize> screen) {
    if (silent && !platform::FileExists(source)) {
        return kTargetSourceMissing;
    }
    std::vector<std::u16string> lines;
    const int read = ReadTargetList(context, lines);
    if (read == kTargetListTooLong) {
        return kTargetListFull;
    }
    // A line that cannot be read might be this very skin: the list is not touched.
    if (read != kTargetListRead && read != kTargetListMissing) {
        return kTargetNotRegistered;
    }
    std::u16string destination = TargetFolder();
    if (destination.empty() || AppendPath(destination, FileNameOf(source)) != kAppendPathDone) {
        return kTargetNameTooLong;
    }
    // A line break or another control character would split the line or hide what follows it.
    if (std::any_of(destination.begin(), destination.end(),
                    [](char16_t unit) { return unit < u' ' || unit == 0x7F; })) {
        return kTargetNotRegistered;
    }
    if (SameTargetName(TargetEntryName(destination), builtInName)) {
        return kTargetNameTaken;
    }
    if (lines.size() >= kMaxInstalledTargets) {
        return kTargetListFull;
    }
    if (FindTargetLine(lines, destination)) {
        return kTargetNameTaken;
    }
    if (platform::ItemKind(source) == platform::EntryKind::Link) {
        return kTargetIsLink;
    }
    // Read once, checked and copied from memory: a file swapped after the check is never the copy. The
    // reader bounds what it reads, so a file of any size is refused cheaply. A missing file (possible
    // without /silent) shows as a failed copy.
    std::vector<std::uint8_t> bytes;
    if (!ReadSkinFile(source, bytes)) {
        return platform::FileExists(source) ? kTargetNotASkin : kTargetNotRegistered;
    }
    TargetSkin skin;
    if (LoadSkinBytes(skin, bytes) != kSkinLoaded) {
        return kTargetNotASkin;
    }
    if (screen && !SkinFitsScreen(skin, *screen)) {
        return kTargetBeyondScreen;
    }
    if (!WriteTargetFile(bytes, destination)) {
        return kTargetNotRegistered;
    }
    if (const int written = AppendTargetLine(context, lines, destination); written != kTargetListWritten) {
        // The source stays where it was; a leftover copy is never listed.
        (void)platform::DeletePlainFile(destination);
        return written == kTargetLineNotStorable ? kTargetNameTooLong : kTargetNotRegistered;
    }
    return kTargetInstalled;
}

} // namespace kestrum::core

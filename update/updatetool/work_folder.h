// The carry-over work folder KestrumTmp in the private temporary folder on disk, and the paths of its
// items: while the previous version is removed it may hold the only copy of the user's keys.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::update {

inline constexpr std::u16string_view kWorkFolderName = u"KestrumTmp";
inline constexpr std::u16string_view kConfigFileName = u"kestrum_config.ini";
inline constexpr std::u16string_view kPasswordFileName = u"kestrum_pw.dat";
inline constexpr std::u16string_view kSelectedGroupFileName = u"kestrum_pos.dat";
// The key store, carried as the bytes it is.
inline constexpr std::u16string_view kStoreFileName = u"kestrum.gid";
// The start-up password of the installer, only ever in its protected form.
inline constexpr std::u16string_view kProtectedPasswordFileName = u"kestrum_plp.dat";

// <private temp on disk>/KestrumTmp, made (0700, owner checked, not a link) when missing; false when refused.
bool MakeWorkFolder(std::u16string& folder);
// The work folder joined with an item name under the 260-unit rule; false when either fails.
bool WorkItemPath(std::u16string_view name, std::u16string& path);

enum RemoveWorkFolderResult : int {
    kWorkFolderRemoved = 0,
    kWorkFolderNotRemoved = -1,
};

// Deletes the work folder with everything in it; a folder that was never there counts as removed.
int RemoveWorkFolder();

} // namespace kestrum::update

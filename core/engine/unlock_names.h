// Where an unlock puts its plain result, and the names of its work copies; the change of group
// forms its paths with the same rules.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/engine_ui.h"

namespace kestrum::core {

// Destination modes of an unlock (Settings unlockMode).
enum UnlockTargetMode : int {
    kUnlockToDesktop = 0,
    kUnlockBesideItem = 1,
    kUnlockToUnlockPath = 2, // also every other value
};

enum [[nodiscard]] UnlockNameResult : int{
    kUnlockNameFormed = 0,
    kUnlockNameTooLong = -82,    // a path would reach 260 units
    kUnlockNoFolder = -90,       // unlockPath is not a folder (message 248 shown)
    kUnlockNameUnreadable = -92, // the header gives no safe name
};

enum [[nodiscard]] MakeUnlockTargetResult : int{
    kUnlockTargetRefused = 0, // the code is in unlockResult
    kUnlockTargetFormed = 1,
};

// True for a .kvt or .kvc name, case aside.
bool IsUnlockableName(std::u16string_view path);
bool IsLockedFolderName(std::u16string_view path);

// The stored extension as a name may carry it: empty, or "." followed by no separator, no "..",
// no control character.
bool IsSafeStoredExtension(std::u16string_view extension);

// The plain name from a locked file's base name and its stored extension: a base that ends in
// "_" plus the extension without its dot loses that ending (report_txt + .txt -> report.txt).
std::u16string PlainNameFromBase(std::u16string_view base, std::u16string_view storedExtension);

// The plain file name of a locked file (its stored extension read from the header), or of a
// locked folder its archive name <name>.zip.
[[nodiscard]] int MakeUnlockNameBeside(const std::u16string& lockedPath, std::u16string& name);

// The plain target by mode: 0 the Desktop, 1 beside the locked item, other unlockPath when it is a
// folder (else message 248). For a locked folder the archive name <name>.zip, the plain folder
// being that path without ".zip". A target that is the locked file itself is refused (-92).
// 1 formed, 0 refused with the code in unlockResult. On the UI thread.
[[nodiscard]] int MakeUnlockTarget(EngineUi& ui, const std::u16string& lockedPath, std::u16string& target, int mode);

// The plain folder of a locked folder's archive target.
std::u16string PlainFolderOf(const std::u16string& archiveTarget);

// <work>/<file name> for a locked file, <work>/<name>.zip for a locked folder.
[[nodiscard]] int MakeWorkCopyPath(const std::u16string& workFolder, const std::u16string& lockedPath,
                                   std::u16string& path);
// <zip>/<name>.zip of a locked folder <name>.kvc.
[[nodiscard]] int MakeZipCopyPath(const std::u16string& zipFolder, const std::u16string& lockedPath,
                                  std::u16string& path);

} // namespace kestrum::core

// Where a lock puts its result: the naming rules of locked files and folders, the refusals of a
// target, and the test of what may be locked at all.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/engine_ui.h"

namespace kestrum::core {

// Destination modes of a lock (Settings lockMode, or a fixed value).
enum LockTargetMode : int {
    kLockToDesktop = 0,
    kLockBesideSource = 1,
    kLockToLockPath = 2, // also every value but 0, 1 and 101
    kLockKeyBundle = 101,
};

enum [[nodiscard]] MakeLockTargetResult : int{
    kLockTargetRefused = 0, // the code is in lockResult
    kLockTargetNamed = 1,
};

// Codes a refusal of the naming leaves in lockResult.
enum LockTargetRefusal : int {
    kLockTargetShown = -16,   // the refusal's message has been shown
    kLockTargetTooLong = -65, // a path would reach 260 units
    kLockTargetUnsplit = -91, // the source cannot be split into its parts
};

// The final target of the source by mode. A folder source (also a missing one) gives
// <name>.kvc; a file <base>_<ext>.kvt (<name>.kvt without extension, <.name>.kvt for a name that
// is only an extension), and <base>.kgt in mode 101. The destination folder of modes 0 and 2 may
// neither be a folder source nor lie in it, compared canonically (messages 284, 285); mode 2
// needs an existing lockPath (message 248). Messages go through ui, on the UI thread.
[[nodiscard]] int MakeLockTarget(EngineUi& ui, const std::u16string& source, std::u16string& target, int mode);

// The same name in the job's work folder: <work>/<name>.kvc or <work>/<base>_<ext>.kvt. Refused
// (kLockTargetRefused) only when the path would reach 260 units.
[[nodiscard]] int MakeWorkLockName(const std::u16string& workFolder, const std::u16string& source,
                                   std::u16string& target);

enum [[nodiscard]] CheckLockTargetResult : int{
    kLockTargetFree = 0, kLockDateAPassed = -10, kLockTargetExists = -13,
    // The source is the program's data folder, lies in it or holds it.
    kLockSourceInDataFolder = -94,
    // and the naming's refusals (-16, -65, -91)
};

// The pre-check of a lock: names the final target into lockTarget, refuses a group whose date A
// has passed, and tells an existing target (a file, folder or link of that name). The code is
// also stored in lockResult.
[[nodiscard]] int CheckLockTarget(EngineUi& ui, const std::u16string& source, std::string_view keyText, int mode);

enum [[nodiscard]] IsLockableSourceResult : int{
    kLockableSource = 0,
    kAlreadyLocked = -14, // a .kvt or .kvc name, case aside
};

[[nodiscard]] int IsLockableSource(const std::u16string& source);

} // namespace kestrum::core

/*
 * Decides where a lock's result goes and refuses what it must not touch. MakeLockTarget picks the
 * destination folder by mode and forms the locked name, leaving any refusal code in lockResult
 * through Refuse. CheckLockTarget runs it, keeps the data folder out as both source and target,
 * stores the name in lockTarget, then checks the group's dates and an existing target.
 * MakeWorkLockName builds the same name inside a work folder, and IsLockableSource rejects names
 * that already carry a locked extension.
 */
#include "core/engine/lock_target.h"

#include "core/engine/engine_paths.h"
#include "core/engine/lock_job_state.h"
#include "core/fs/path_append.h"
#include "core/groups/group_dates.h"
#include "core/settings/settings_values.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"

namespace kestrum::core {

namespace {

constexpr int kStringDestinationIsSource = 284;
constexpr int kStringDestinationInSource = 285;
constexpr int kStringFolderNotFound = 248;

// Every refusal returns kLockTargetRefused (0) and leaves its actual code in lockResult, which
// CheckLockTarget hands back to its caller.
int Refuse(int code) {
    TheLockJobState().lockResult = code;
    return kLockTargetRefused;
}

// A missing source counts as a folder too: its attributes read as all bits set.
bool IsFolderSource(const std::u16string& source) {
    return (platform::GetFileAttributes(source) & platform::kFileAttributeDirectory) != 0;
}

// The locked file's name for a file source: <base>_<ext>.kvt, <base>.kvt, or <.name>.kvt.
[[nodiscard]] bool LockedFileName(std::u16string_view lastPart, std::u16string& name) {
    const auto parts = platform::SplitPath(lastPart);
    if (!parts) {
        return false;
    }
    // A name that is only an extension, such as .profile, keeps its whole name: .profile.kvt.
    // Otherwise report.txt gives report_txt.kvt, substr(1) dropping the extension's dot, and notes
    // gives notes.kvt.
    if (parts->name.empty() && !parts->extension.empty()) {
        name = std::u16string(lastPart) + u".kvt";
    } else {
        name = parts->name;
        if (!parts->extension.empty()) {
            name += u'_';
            name += std::u16string_view(parts->extension).substr(1);
        }
        name += u".kvt";
    }
    return true;
}

[[nodiscard]] int NameInFolder(const std::u16string& folder, std::u16string_view name, std::u16string& target) {
    std::u16string path = folder;
    if (AppendPath(path, name) != kAppendPathDone) {
        return Refuse(kLockTargetTooLong);
    }
    target = std::move(path);
    return kLockTargetNamed;
}

// The destination folder of a folder source must be neither the source nor inside it, or the
// deletion of the source after the lock would take the locked folder with it.
[[nodiscard]] bool RefuseDestinationOfFolder(EngineUi& ui, const std::u16string& source,
                                             const std::u16string& destination) {
    if (IsSameItem(source, destination)) {
        ui.Message(kStringDestinationIsSource, MB_OK | MB_ICONWARNING);
        return true;
    }
    if (IsBelow(destination, source)) {
        ui.Message(kStringDestinationInSource, MB_OK | MB_ICONWARNING);
        return true;
    }
    return false;
}

} // namespace

int MakeLockTarget(EngineUi& ui, const std::u16string& source, std::u16string& target, int mode) {
    const std::u16string_view lastPart = platform::FindFileName(source);
    const bool folder = IsFolderSource(source);
    // A folder locked beside itself takes .kvc appended to its own path, so it needs no
    // destination check against the source.
    if (folder && mode == kLockBesideSource) {
        std::u16string path = source;
        if (AppendPathText(path, u".kvc") != kAppendPathDone) {
            return Refuse(kLockTargetTooLong);
        }
        target = std::move(path);
        return kLockTargetNamed;
    }
    // A key bundle swaps the file's extension for .kgt beside the file: keys.txt gives keys.kgt. A
    // folder in mode 101 goes on to the lockPath branch below.
    if (!folder && mode == kLockKeyBundle) {
        std::u16string path = WithoutExtension(source);
        if (AppendPathText(path, u".kgt") != kAppendPathDone) {
            return Refuse(kLockTargetTooLong);
        }
        target = std::move(path);
        return kLockTargetNamed;
    }

    std::u16string destination;
    // Only a file reaches the beside-source case here. Mode 0 uses the desktop, and every other
    // mode, including a folder in 101, uses lockPath, which must be an existing folder.
    if (!folder && mode == kLockBesideSource) {
        destination = std::u16string(platform::FindFolder(source));
    } else if (mode == kLockToDesktop) {
        destination = platform::DesktopFolder();
    } else {
        destination = settings::LockPath();
        if (!platform::IsDirectory(destination)) {
            ui.Message(kStringFolderNotFound, MB_OK | MB_ICONINFORMATION);
            return Refuse(kLockTargetShown);
        }
    }

    if (folder) {
        if (RefuseDestinationOfFolder(ui, source, destination)) {
            return Refuse(kLockTargetShown);
        }
        return NameInFolder(destination, std::u16string(lastPart) + u".kvc", target);
    }
    std::u16string name;
    if (!LockedFileName(lastPart, name)) {
        return Refuse(kLockTargetUnsplit);
    }
    if (mode == kLockBesideSource) {
        std::u16string path = destination;
        if (AppendPathText(path, name) != kAppendPathDone) {
            return Refuse(kLockTargetTooLong);
        }
        target = std::move(path);
        return kLockTargetNamed;
    }
    return NameInFolder(destination, name, target);
}

int MakeWorkLockName(const std::u16string& workFolder, const std::u16string& source, std::u16string& target) {
    const std::u16string_view lastPart = platform::FindFileName(source);
    std::u16string name;
    if (IsFolderSource(source)) {
        name = std::u16string(lastPart) + u".kvc";
    } else if (!LockedFileName(lastPart, name)) {
        return kLockTargetRefused;
    }
    std::u16string path = workFolder;
    if (AppendPath(path, name) != kAppendPathDone) {
        return kLockTargetRefused;
    }
    target = std::move(path);
    return kLockTargetNamed;
}

int CheckLockTarget(EngineUi& ui, const std::u16string& source, std::string_view keyText, int mode) {
    LockJobState& state = TheLockJobState();
    // A source touching the program's data folder is refused before any naming, so MakeLockTarget
    // shows none of its messages for it.
    if (TouchesDataFolder(source)) {
        state.lockResult = kLockSourceInDataFolder;
        return kLockSourceInDataFolder;
    }
    std::u16string target;
    if (MakeLockTarget(ui, source, target, mode) != kLockTargetNamed) {
        // Refuse has already put the refusal's code into lockResult.
        return state.lockResult;
    }
    // A result put among the work folders would go with the next job's clean-up.
    if (TouchesDataFolder(target)) {
        state.lockResult = kLockSourceInDataFolder;
        return kLockSourceInDataFolder;
    }
    state.lockTarget = target;
    // A passed date A outranks an existing target: the result is -10 even when the target exists,
    // and lockTarget still holds the name.
    const int dates = CheckGroupDates(keyText);
    int result = kLockTargetFree;
    if (dates == kDateAPassed || dates == kBothDatesPassed) {
        result = kLockDateAPassed;
    } else if (platform::FileExists(target)) {
        result = kLockTargetExists;
    }
    state.lockResult = result;
    return result;
}

int IsLockableSource(const std::u16string& source) {
    // Only the name's extension is looked at: a file named x.kvt that was never locked is refused
    // too, and lockResult gets the code either way.
    const int result =
        HasExtension(source, u".kvc") || HasExtension(source, u".kvt") ? kAlreadyLocked : kLockableSource;
    TheLockJobState().lockResult = result;
    return result;
}

} // namespace kestrum::core

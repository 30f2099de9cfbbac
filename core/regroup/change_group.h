// ChangeGroupOfFile: moves the locked item in changePath to the group in newGroupId under the
// progress host, replacing it in place; its outcome is reported once the worker has ended.
#pragma once

#include "core/engine/engine_paths.h"
#include "core/engine/engine_ui.h"
#include "core/engine/progress_host.h"

namespace kestrum::core {

enum [[nodiscard]] ChangeGroupResult : int{
    kChangeDone = 0,
    kChangeWorkCopyUnreadable = -2,
    kChangeNewDateAPassed = -10, // the new group's date A has passed
    kChangeNoGroupOpens = -11,   // also: the opening group's date B has passed (FindCurrentGroup)
    kChangeNoGroups = -12,       // an empty table, or no new group chosen
    kChangeNotLockedName = -14,  // not a .kvt or .kvc name; after decryption: the plain copy has one
    kChangeCancelled = -15,
    kChangeNotPlaced = -30, // the new item could not replace the old one, which is back
    kChangeHeaderUnreadable = -36,
    kChangeNoWorkFolder = -47, // the job's work folders or ChGp could not be made
    kChangePathTooLong = -82,
    kChangeInDataFolder = -94, // the item lies among the program's own work folders
    kChangeNotStarted = -95,   // the progress host could not start the worker: nothing changed
    kChangeItemIsLink = kItemIsLink,
    kChangeNotLocked = -100, // the item is no locked file this version reads (string 224)
    // and the codes of DecryptFile, UnWhiten, PreWhiten, EncryptFile and the name rules
};

// Codes the change's messages list though no step of the change sets them.
// A target of that name exists (string 165); the change replaces the item in place.
inline constexpr int kChangeTargetExists = -13;
// After decryption: a refusal whose message has been shown, so nothing more is said. (Before
// decryption -16 is kUnWhitenCancelled.)
inline constexpr int kChangeRefusalShown = -16;
// A locked folder's archive cannot be read (string 179, as in an unlock); the change re-encrypts
// the archive as it is and never opens it.
inline constexpr int kChangeBadArchive = -67;

// The caller has set changePath (SetChangeGroupPath) and newGroupId (SetChangeGroupId). Shows
// every message of the change; returns changeResult.
[[nodiscard]] int ChangeGroupOfFile(EngineUi& ui, ProgressHost& host);

// Deletes %APPDATA%/Kestrum/ChGp with everything in it; 1 deleted, 0 not (also: not there).
[[nodiscard]] int DeleteChangeGroupFolder();

} // namespace kestrum::core

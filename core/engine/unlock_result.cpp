/*
 * Turns the unlock outcome held in unlockResult into at most one message box. ShowUnlockResult
 * first picks out kUnlockNamesChanged, which gets the converted-names report built from
 * unlockSource and unlockConvertedNames. Any other code goes through UnlockMessageFor, which maps
 * it to a string id and an icon. Codes whose message was already shown, or that need none, map to
 * kNoMessage, and every unlisted code falls to the general failure string 177.
 */
#include "core/archive/folder_archiver.h"
#include "core/engine/converted_names.h"
#include "core/engine/find_group_for_file.h"
#include "core/engine/unlock_item.h"
#include "core/engine/unlock_names.h"
#include "core/engine/unlock_worker.h"
#include "core/format/locked_file.h"

namespace kestrum::core {

namespace {

constexpr int kNoMessage = 0;
constexpr int kStringConvertedNames = 288;
constexpr int kStringFolderOfAnotherUser = 469;

// A string id with its icon flags; kNoMessage means nothing is shown and the icon is ignored.
struct UnlockMessage {
    int id;
    unsigned icon;
};

UnlockMessage UnlockMessageFor(int result) {
    switch (result) {
    // These codes are silent here: -90 and -100 had their messages shown before this runs.
    case kUnlockDone:
    case kUnlockTargetExists:
    case kUnlockNoFolder:      // message 248 has been shown
    case kUnlockItemNotLocked: // the caller has shown string 224
        return {kNoMessage, 0};
    case kNoGroupOpensFile:
        return {174, MB_ICONWARNING};
    case kNoGroups:
        return {175, MB_ICONWARNING};
    case kUnlockItemNotUnlockable:
        return {170, MB_ICONWARNING};
    // Both cancel codes share informational string 167.
    case kUnlockCancelled:
    case kUnlockCancelledInBody:
        return {167, MB_ICONINFORMATION};
    case kDecryptFileNotLocked:
        return {171, MB_ICONWARNING};
    case kDecryptFileNewerVersion:
        return {172, MB_ICONWARNING};
    case kDecryptFileVerifiedOnly:
        return {173, MB_ICONWARNING};
    case kUnzipFolderBadArchive:
        return {179, MB_ICONWARNING};
    case kUnzipFolderNotCreated:
        return {286, MB_ICONWARNING};
    case kUnzipFolderBeyondLimits:
        return {450, MB_ICONWARNING};
    case kUnzipFolderNoSpace:
        return {451, MB_ICONWARNING};
    // The unlock itself succeeded before the delete of the locked item failed, so the message is
    // informational.
    case kUnlockItemLockedNotDeleted:
        return {278, MB_ICONINFORMATION};
    case kUnlockPathTooLong:
        return {292, MB_ICONWARNING};
    case kUnlockItemInDataFolder:
        return {405, MB_ICONWARNING};
    case kUnlockItemIsLink:
        return {kStringItemIsLink, MB_ICONWARNING};
    case kUnlockItemFolderNotOurs:
        return {kStringFolderOfAnotherUser, MB_ICONWARNING};
    default:
        // kDecryptFileDigestMismatch among them: a body that does not match its digest is a failed
        // unlock, not a quiet one.
        return {177, MB_ICONWARNING};
    }
}

} // namespace

void ShowUnlockResult(EngineUi& ui) {
    LockJobState& state = TheLockJobState();
    const int result = state.unlockResult;
    if (result == kUnlockNamesChanged) {
        ShowConvertedNamesReport(ui, state.unlockSource, kStringConvertedNames, state.unlockConvertedNames);
        return;
    }
    // The UI is called only for a real id, so silent codes open no empty box.
    if (const UnlockMessage m = UnlockMessageFor(result); m.id != kNoMessage) {
        ui.Message(m.id, MB_OK | m.icon);
    }
}

} // namespace kestrum::core

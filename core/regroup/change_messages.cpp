/*
 * Turns changeResult into a string id and an icon and shows them in a message box. The message
 * depends on whether the item was already decrypted. Before decryption a code reads as a failure
 * to open the item. After it, the same code reads as a failure to lock it again or put it in
 * place. An id of zero shows nothing, so success and a refusal that was already shown stay silent.
 */
#include "core/regroup/change_messages.h"

#include "core/engine/result_ranges.h"
#include "core/format/locked_file.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"

namespace kestrum::core {

namespace {

// This is never a string id, and Show skips any message that carries it.
constexpr int kNoMessage = 0;

struct Message {
    int id;
    unsigned icon;
};

// The item could not be opened: messages of the unlock side. A damaged body
// (kDecryptFileDigestMismatch) is reported like any other failure, never silently.
Message DecryptionMessage(int result) {
    switch (result) {
    case kChangeDone:
        return {kNoMessage, 0};
    case kChangeNoGroupOpens:
        return {174, MB_ICONWARNING};
    case kChangeNoGroups:
        return {175, MB_ICONWARNING};
    case kChangeTargetExists:
        return {165, MB_ICONWARNING};
    case kChangeNotLockedName:
        return {170, MB_ICONWARNING};
    // A cancel before decryption gets the information icon. EncryptionMessage shows the same
    // string with a warning icon.
    case kChangeCancelled:
        return {167, MB_ICONINFORMATION};
    case kDecryptFileNotLocked:
        return {171, MB_ICONWARNING};
    case kDecryptFileNewerVersion:
        return {172, MB_ICONWARNING};
    case kDecryptFileVerifiedOnly:
        return {173, MB_ICONWARNING};
    case kChangeBadArchive:
        return {179, MB_ICONWARNING};
    case kChangeInDataFolder:
        return {405, MB_ICONWARNING};
    case kChangeItemIsLink:
        return {kStringItemIsLink, MB_ICONWARNING};
    default:
        return {177, MB_ICONWARNING};
    }
}

// The item was decrypted, but the new group, the re-encryption or the replacement failed.
Message EncryptionMessage(int result) {
    switch (result) {
    case kChangeDone:
    case kChangeRefusalShown:
        return {kNoMessage, 0};
    case kChangeNewDateAPassed:
        return {162, MB_ICONWARNING};
    case kChangeNoGroupOpens:
        return {163, MB_ICONWARNING};
    case kChangeNoGroups:
        return {164, MB_ICONWARNING};
    case kChangeTargetExists:
        return {165, MB_ICONWARNING};
    case kChangeNotLockedName:
        return {166, MB_ICONWARNING};
    case kChangeCancelled:
        return {167, MB_ICONWARNING};
    case kEncryptFileSourceTimesUnreadable:
        return {223, MB_ICONWARNING};
    case kChangePathTooLong:
        return {291, MB_ICONWARNING};
    default:
        break;
    }
    // Codes in the write-failure and pack-failure ranges get their shared strings. Any other
    // unlisted code gets the general string 160.
    if (IsWriteFailure(result)) {
        return {kStringWriteFailed, MB_ICONWARNING};
    }
    if (IsPackFailure(result)) {
        return {kStringPackFailed, MB_ICONWARNING};
    }
    return {160, MB_ICONWARNING};
}

void Show(EngineUi& ui, const Message& message) {
    if (message.id != kNoMessage) {
        ui.Message(message.id, MB_OK | message.icon);
    }
}

} // namespace

void ShowChangeGroupOutcome(EngineUi& ui, const CGroupConf& engine) {
    const int result = TheChangeJobState().changeResult;
    if (engine.decrypted) {
        Show(ui, EncryptionMessage(result));
        return;
    }
    // Before decryption, a path that is too long and an item that is not locked have their own
    // strings, which DecryptionMessage does not list. For example, -82 shows string 292 here, but
    // string 291 once the item was decrypted.
    switch (result) {
    case kChangePathTooLong:
        Show(ui, {292, MB_ICONWARNING});
        return;
    case kChangeNotLocked:
        Show(ui, {224, MB_ICONWARNING});
        return;
    default:
        Show(ui, DecryptionMessage(result));
        return;
    }
}

// Always reads the result as a failure to open the item, whatever the engine's decrypted state.
void ShowChangeGroupResult(EngineUi& ui) {
    Show(ui, DecryptionMessage(TheChangeJobState().changeResult));
}

} // namespace kestrum::core

/*
 * Turns the lock's stored code into what the user sees. Code -69 gets the converted-names report.
 * The three archive refusals get a message that names the refused folder entry. Every other code
 * gets a fixed string chosen by LockMessageFor, or no message for success and for a target whose
 * outcome is already settled.
 */
#include "core/archive/folder_archiver.h"
#include "core/engine/converted_names.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/lock_worker.h"
#include "core/engine/result_ranges.h"
#include "core/format/locked_file.h"

namespace kestrum::core {

namespace {

constexpr int kNoMessage = 0;
constexpr int kStringConvertedNames = 287;
constexpr int kStringUnpackableEntry = 403;
constexpr int kStringTooManyEntries = 404;
constexpr int kStringUnstorableName = 424;

// Maps a code to a string ID. Codes not listed fall through to the write-failure and pack-failure
// ranges, and anything else gets the general string 160.
int LockMessageFor(int result) {
    switch (result) {
    // Done, an existing target and a refusal whose message was already shown (-16) need no further
    // message here.
    case kLockDone:
    case kLockTargetExists:
    case kLockTargetShown:
        return kNoMessage;
    case kLockDateAPassed:
        return 162;
    case kLockNoKey:
        return 164;
    case kAlreadyLocked:
        return 166;
    case kLockCancelled:
        return 167;
    case kEncryptFileSourceTimesUnreadable:
        return 223;
    case kLockPathTooLong:
        return 291;
    case kZipFolderTooLarge:
    case kLockPlainFileTooLarge:
        return 276;
    case kZipFolderNameCollision:
        return 289;
    case kLockItemSourceNotDeleted:
        return 277;
    case kLockItemSourceChanged:
        return 400;
    case kLockSourceInDataFolder:
        return 405;
    case kLockItemDriveRoot:
        return 298;
    case kLockItemSourceIsLink:
        return kStringItemIsLink;
    case kZipFolderCountFailed:
        return kStringPackFailed;
    default:
        break;
    }
    if (IsWriteFailure(result)) {
        return kStringWriteFailed;
    }
    if (IsPackFailure(result)) {
        return kStringPackFailed;
    }
    return 160;
}

} // namespace

void ShowLockResult(EngineUi& ui) {
    LockJobState& state = TheLockJobState();
    const int result = state.lockResult;
    // -69 is a success whose report lists the renamed entries; it returns before any warning is
    // shown.
    if (result == kLockNamesConverted) {
        ShowConvertedNamesReport(ui, state.lockSource, kStringConvertedNames, state.lockConvertedNames);
        return;
    }
    if (result == kZipFolderUnpackableEntry || result == kZipFolderTooManyEntries ||
        result == kZipFolderUnstorableName) {
        const int id = result == kZipFolderUnpackableEntry  ? kStringUnpackableEntry
                       : result == kZipFolderTooManyEntries ? kStringTooManyEntries
                                                            : kStringUnstorableName;
        std::u16string text = ui.Text(id);
        // The entry replaces the first %s in the text; a text without one gets the entry on a line
        // of its own.
        if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) {
            text.replace(at, 2, state.lockRefusedEntry);
        } else {
            text += u"\n" + state.lockRefusedEntry;
        }
        ui.MessageText(text, MB_OK | MB_ICONWARNING);
        return;
    }
    if (const int id = LockMessageFor(result); id != kNoMessage) {
        ui.Message(id, MB_OK | MB_ICONWARNING);
    }
}

} // namespace kestrum::core

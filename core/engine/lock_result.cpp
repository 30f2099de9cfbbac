#include "core/archive/folder_archiver.h"
#include "core/engine/converted_names.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_job_state.h"

namespace kestrum::core {

namespace {

constexpr int kNoMessage = 0;
constexpr int kStringConvertedNames = 287;
constexpr int kStringUnpackableEntry = 403;
constexpr int kStringTooManyEntries = 404;
constexpr int kStringUnstorableName = 424;

int LockMessageFor(int result) {
    switch (result) {
    case 0:
    case -13:
    case -16:
        return kNoMessage;
    case -10:
        return 162;
    case -12:
        return 164;
    case -14:
        return 166;
    case -15:
        return 167;
    case -33:
        return 223;
    case -65:
        return 291;
    case -67:
    case -71:
        return 276;
    case -70:
        return 289;
    case -80:
        return 277;
    case -84:
        return 400;
    case -94:
        return 405;
    case -90:
        return 298;
    default:
        break;
    }
    if (result >= -40 && result <= -30) {
        return 168;
    }
    if (result == -66 || (result >= -64 && result <= -60)) {
        return 169;
    }
    return 160;
}

} // namespace

void ShowLockResult(EngineUi& ui) {
    LockJobState& state = TheLockJobState();
    const int result = state.lockResult;
    if (result == -69) {
        ShowConvertedNamesReport(ui, state.lockSource, kStringConvertedNames, state.lockConvertedNames);
        return;
    }
    if (result == kZipFolderUnpackableEntry || result == kZipFolderTooManyEntries ||
        result == kZipFolderUnstorableName) {
        const int id = result == kZipFolderUnpackableEntry  ? kStringUnpackableEntry
                       : result == kZipFolderTooManyEntries ? kStringTooManyEntries
                                                            : kStringUnstorableName;
        std::u16string text = ui.Text(id);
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

#include "core/regroup/change_messages.h"

#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"

namespace kestrum::core {

namespace {

constexpr int kNoMessage = 0;

struct Message {
    int id;
    unsigned icon;
};

// The item could not be opened: messages of the unlock side. A damaged body (-48) is reported
// like any other failure, never silently.
Message DecryptionMessage(int result) {
    switch (result) {
    case kChangeDone:
        return {kNoMessage, 0};
    case -11:
        return {174, MB_ICONWARNING};
    case -12:
        return {175, MB_ICONWARNING};
    case -13:
        return {165, MB_ICONWARNING};
    case -14:
        return {170, MB_ICONWARNING};
    case -15:
        return {167, MB_ICONINFORMATION};
    case -41:
        return {171, MB_ICONWARNING};
    case -42:
        return {172, MB_ICONWARNING};
    case -50:
        return {173, MB_ICONWARNING};
    case -67:
        return {179, MB_ICONWARNING};
    case -94:
        return {405, MB_ICONWARNING};
    default:
        return {177, MB_ICONWARNING};
    }
}

// The item was decrypted, but the new group, the re-encryption or the replacement failed.
Message EncryptionMessage(int result) {
    if ((result >= -40 && result <= -34) || (result >= -32 && result <= -30)) {
        return {168, MB_ICONWARNING};
    }
    if (result >= -64 && result <= -60) {
        return {169, MB_ICONWARNING};
    }
    switch (result) {
    case kChangeDone:
    case -16:
        return {kNoMessage, 0};
    case -10:
        return {162, MB_ICONWARNING};
    case -11:
        return {163, MB_ICONWARNING};
    case -12:
        return {164, MB_ICONWARNING};
    case -13:
        return {165, MB_ICONWARNING};
    case -14:
        return {166, MB_ICONWARNING};
    case -15:
        return {167, MB_ICONWARNING};
    case -33:
        return {223, MB_ICONWARNING};
    case -82:
        return {291, MB_ICONWARNING};
    default:
        return {160, MB_ICONWARNING};
    }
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

void ShowChangeGroupResult(EngineUi& ui) {
    Show(ui, DecryptionMessage(TheChangeJobState().changeResult));
}

} // namespace kestrum::core

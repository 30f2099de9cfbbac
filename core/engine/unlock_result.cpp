#include "core/engine/converted_names.h"
#include "core/engine/unlock_item.h"

namespace kestrum::core {

namespace {

constexpr int kNoMessage = 0;
constexpr int kStringConvertedNames = 288;

struct UnlockMessage {
    int id;
    unsigned icon;
};

UnlockMessage UnlockMessageFor(int result) {
    switch (result) {
    case 0:
    case -13:
    case -90:  // message 248 has been shown
    case -100: // the caller has shown string 224
        return {kNoMessage, 0};
    case -11:
        return {174, MB_ICONWARNING};
    case -12:
        return {175, MB_ICONWARNING};
    case -14:
        return {170, MB_ICONWARNING};
    case -15:
    case -16:
        return {167, MB_ICONINFORMATION};
    case -41:
        return {171, MB_ICONWARNING};
    case -42:
        return {172, MB_ICONWARNING};
    case -50:
        return {173, MB_ICONWARNING};
    case -67:
        return {179, MB_ICONWARNING};
    case -68:
        return {286, MB_ICONWARNING};
    case -81:
        return {278, MB_ICONINFORMATION};
    case -82:
        return {292, MB_ICONWARNING};
    case -94:
        return {405, MB_ICONWARNING};
    default:
        // -48 among them: a body that does not match its digest is a failed unlock, not a quiet one.
        return {177, MB_ICONWARNING};
    }
}

} // namespace

void ShowUnlockResult(EngineUi& ui) {
    LockJobState& state = TheLockJobState();
    const int result = state.unlockResult;
    if (result == -69) {
        ShowConvertedNamesReport(ui, state.unlockSource, kStringConvertedNames, state.unlockConvertedNames);
        return;
    }
    if (const UnlockMessage m = UnlockMessageFor(result); m.id != kNoMessage) {
        ui.Message(m.id, MB_OK | m.icon);
    }
}

} // namespace kestrum::core

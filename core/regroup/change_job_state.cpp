/*
 * Keeps the single process-wide change-of-group state in a function-local static made at first
 * use. The setters and a reset go through it, and the reset wipes both key texts.
 */
#include "core/regroup/change_job_state.h"

namespace kestrum::core {

ChangeJobState& TheChangeJobState() {
    static ChangeJobState state;
    return state;
}

void ResetChangeJobState() {
    ChangeJobState& state = TheChangeJobState();
    state.changePath.clear();
    state.changeSource.clear();
    WipeKeyText(state.newGroupId);
    WipeKeyText(state.currentKey);
    state.changeDateFlag = 0;
    state.changeResult = 0;
}

void SetChangeGroupPath(std::u16string_view path) {
    TheChangeJobState().changePath = path;
}

void SetChangeGroupId(std::string_view groupId) {
    SetKeyText(TheChangeJobState().newGroupId, groupId);
}

} // namespace kestrum::core

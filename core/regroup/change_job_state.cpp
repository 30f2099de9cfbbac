#include "core/regroup/change_job_state.h"

#include "platform/text.h"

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
    TheChangeJobState().changePath = path.substr(0, std::min(path.size(), platform::kMaxPath - 1));
}

void SetChangeGroupId(std::string_view groupId) {
    SetKeyText(TheChangeJobState().newGroupId, groupId);
}

} // namespace kestrum::core

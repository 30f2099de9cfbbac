/*
 * Overrides the engine prompts of the item commands so that each runs in the current-dialog role.
 * The two confirmations are run here directly. The other three calls pass to the base QtEngineUi
 * with that role in place of the one the caller gave, which is ignored.
 */
#include "app/commands/flow_engine_ui.h"

#include "ui/cfm_overwrite.h"
#include "ui/cfm_unlock_dlg.h"
#include "ui/modal_runner.h"

namespace kestrum::app {

namespace {

constexpr core::DialogRole kFlowRole = core::DialogRole::CurrentDialog;

} // namespace

int FlowEngineUi::ConfirmOverwrite() {
    ui::CCfmOverwrite dialog;
    return ui::ModalRunner::Run(dialog, kFlowRole);
}

void FlowEngineUi::ShowConvertedNames(const std::u16string& text, core::DialogRole) {
    QtEngineUi::ShowConvertedNames(text, kFlowRole);
}

int FlowEngineUi::ConfirmUnlockInstead() {
    ui::CCfmUnlockDlg dialog;
    return ui::ModalRunner::Run(dialog, kFlowRole);
}

void FlowEngineUi::WarnIgnoredExtension(const std::u16string& fileName, core::DialogRole) {
    QtEngineUi::WarnIgnoredExtension(fileName, kFlowRole);
}

int FlowEngineUi::ChooseMixedAction(core::DialogRole) {
    return QtEngineUi::ChooseMixedAction(kFlowRole);
}

} // namespace kestrum::app

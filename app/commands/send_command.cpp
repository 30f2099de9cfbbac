#include "app/commands/send_command.h"

#include "app/command_context/command_context.h"
#include "app/commands/item_steps.h"
#include "app/member_key/add_member_dlg.h"
#include "ui/modal_runner.h"

namespace kestrum::app {

int RunSend(CommandContext& app, CKestrumCommandLineInfo&) {
    if (!PassGate(app, LoginGateForm::kMenu)) {
        return kCommandDidNotRun;
    }
    CAddMemberDlg dialog;
    // The main window while it is shown, so that the screen-saver rule can end it.
    return ui::ModalRunner::Run(dialog, core::DialogRole::MainWindow);
}

} // namespace kestrum::app

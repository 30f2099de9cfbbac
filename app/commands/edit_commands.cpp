#include "app/commands/edit_commands.h"

#include "app/command_context/command_context.h"
#include "app/commands/item_steps.h"
#include "app/edit_gid/edit_gid.h"
#include "app/edit_gid/edit_gid_pro.h"
#include "app/login_gate/store_notice.h"
#include "app/run_outcome/run_outcome.h"
#include "ui/modal_runner.h"

namespace kestrum::app {

namespace {

template <class Dialog> int RunKeyManagement(CommandContext& app) {
    if (!PassGate(app, LoginGateForm::kMenu)) {
        return kCommandDidNotRun;
    }
    // A key store that is kept as it is (the user has been told) shows an empty table, and nothing made in
    // it could be saved: the dialog would only pretend.
    if (!GroupChangesWillBeSaved(app.commandDone)) {
        NoteCommandFailed();
        return 0;
    }
    Dialog dialog;
    // The main window while it is shown, so that the screen-saver rule can end it.
    return ui::ModalRunner::Run(dialog, core::DialogRole::MainWindow);
}

} // namespace

int RunEdit(CommandContext& app, CKestrumCommandLineInfo&) {
    return RunKeyManagement<CEditGid>(app);
}

int RunEditPro(CommandContext& app, CKestrumCommandLineInfo&) {
    return RunKeyManagement<CEditGidPro>(app);
}

} // namespace kestrum::app

#include "app/commands/conf_command.h"

#include "app/command_context/command_context.h"
#include "app/commands/item_steps.h"
#include "app/settings/kestrum_config.h"
#include "ui/modal_runner.h"

namespace kestrum::app {

int RunConf(CommandContext& app, CKestrumCommandLineInfo&) {
    if (!PassGate(app, LoginGateForm::kConf)) {
        return kCommandDidNotRun;
    }
    CKestrumConfig dialog;
    // The main window while it is shown, so that the screen-saver rule can end it.
    return ui::ModalRunner::Run(dialog, core::DialogRole::MainWindow);
}

} // namespace kestrum::app

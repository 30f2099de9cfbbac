#include "app/commands/target_commands.h"

#include "app/command_context/command_context.h"
#include "app/commands/item_steps.h"
#include "app/run_outcome/run_outcome.h"
#include "app/skin_list/about_info_dlg.h"
#include "app/skin_list/select_target.h"
#include "app/skin_list/skin_on_screen.h"
#include "core/cipher/cipher_context.h"
#include "core/engine/engine_ui.h"
#include "core/format/cancel_flags.h"
#include "core/skin_list/install_target.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kBuiltInTargetString = 275;

} // namespace

int ShowTargetChooser(CommandContext& app, CKestrumCommandLineInfo&) {
    if (!PassGate(app, LoginGateForm::kMenu)) {
        return kCommandDidNotRun;
    }
    CSelectTarget dialog;
    return ui::ModalRunner::Run(dialog, core::DialogRole::MainWindow);
}

int InstallTarget(CommandContext&, CKestrumCommandLineInfo& commandLine) {
    core::EncryptCancelFlag = false;
    core::DecryptCancelFlag = false;
    core::CipherContext context;
    const bool silent = commandLine.silent != 0;
    // A silent run (the installer's, for its own skin) may have no desktop: the stand-in screen of such a
    // run says nothing of the user's.
    const int result =
        core::InstallTargetFile(context, commandLine.pathText, silent, ui::LoadStringU16(kBuiltInTargetString),
                                silent ? std::nullopt : PrimaryScreenSize());
    // The installer's run of a skin that an earlier version installed finds it listed already: done.
    const bool inPlace = result == core::kTargetInstalled || (silent && result == core::kTargetNameTaken);
    if (!inPlace && result != core::kTargetSourceMissing) {
        NoteCommandFailed();
    }
    if (silent || result == core::kTargetSourceMissing) {
        return 0;
    }
    const unsigned icon = result == core::kTargetInstalled ? core::MB_ICONINFORMATION : core::MB_ICONWARNING;
    ui::MessageBoxes::Show(result, core::MB_OK | icon);
    return 0;
}

int ShowAboutBox(CommandContext&, CKestrumCommandLineInfo&) {
    CAboutInfoDlg dialog;
    return ui::ModalRunner::Run(dialog, core::DialogRole::MainWindow);
}

} // namespace kestrum::app

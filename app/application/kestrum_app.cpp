#include "app/application/kestrum_app.h"

#include <system_error>

#include <unistd.h>

#include "app/application/command_input.h"
#include "app/application/dispatch_command.h"
#include "app/application/instance_owner.h"
#include "app/application/recovered_work.h"
#include "app/command_context/target_test.h"
#include "app/command_line/tokenizer.h"
#include "app/key_list/group_change.h"
#include "app/member_password/xdg_mail_sender.h"
#include "app/run_outcome/run_outcome.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_store.h"
#include "core/groups/work_folders.h"
#include "ui/modal_runner.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::app {

CKestrumApp::CKestrumApp(KestrumAppServices services)
    : screenSaver_(services.screenSaver != nullptr ? services.screenSaver : &desktopScreenSaver_),
      watchPacer_(services.watchPacer != nullptr ? services.watchPacer : &intervalPacer_),
      secondInstanceTimeouts_(services.secondInstance) {
    // A run of its own: nothing of this one has failed yet.
    ResetRunOutcome();
}

CKestrumApp::~CKestrumApp() {
    StopScreenSaverWatch();
    ReleaseInstanceMutex();
}

int CKestrumApp::InitInstance(std::span<const std::u16string> arguments) {
    // Every profile access goes to the fixed root of platform/profile.h; the locale stays the user's,
    // since every conversion names its code page.
    sharedMessage = ui::RegisterWindowMessage(ui::kKestrumMsgName);
    // On the bus from the start, so that every dialog of the run can be found by a second start.
    ui::StartWindowBus();

    const platform::MutexCreateResult created = instanceMutex.Create(kInstanceMutexName, true);
    if (created == platform::MutexCreateResult::kAlreadyExists &&
        HandleSecondInstance(instanceMutex, secondInstanceTimeouts_) == kEndThisStart) {
        // The other instance's work goes on; this start did not run its command.
        NoteCommandFailed();
        return 0;
    }
    if (instanceMutex.owned()) {
        NoteInstanceOwner(getpid());
    }
    // What a killed run left in flight is finished or undone before anything else touches it.
    SweepAndAnnounceRecoveredWork();

    StartScreenSaverWatch();
    ReadKeyStore();
    RemoveOldMailCopies();

    if (arguments.empty()) {
        commandDone = 1;
    } else {
        CKestrumCommandLineInfo commandLine;
        ParseArguments(commandLine, arguments);
        commandLine.CollectPaths();
        if (CheckCommandInput(commandLine) == kInputUnusable) {
            commandDone = 1;
            NoteCommandFailed();
        } else if (commandLine.command <= kCommandUnknown) {
            if (DispatchCommand(*this, commandLine, commandLine.command) == kCommandDidNotRun) {
                NoteCommandFailed();
            }
        }
    }
    // The quit that closed the command's last window must not hide what the end of the run has to say.
    ui::ModalRunner::EndOfCommand();

    SaveKeyStoreUnlessDone();
    ReleaseInstanceMutex();
    return 0;
}

int CKestrumApp::ExitInstance() {
    StopScreenSaverWatch();
    return RunExitStatus();
}

bool CKestrumApp::StartScreenSaverWatch() {
    if (watchThread.joinable()) {
        return true;
    }
    watchStop = 0;
    try {
        watchThread = std::thread([this] { ScreenSaverWatch(*this); });
    } catch (const std::system_error&) {
        // Without the thread the run simply has no screen-saver rule.
        return false;
    }
    return true;
}

void CKestrumApp::StopScreenSaverWatch() {
    watchStop = 1;
    watchPacer_->Wake();
    if (watchThread.joinable()) {
        watchThread.join();
    }
}

void CKestrumApp::ReadKeyStore() {
    // The state it leaves tells every outcome.
    (void)core::DecryptGroupStore(GroupStoreState);
    if (GroupStoreState == core::kStoreLegacyReady) {
        core::LoadGroupStore();
    }
    core::DeletePlainGroupStore();
    core::MakeWorkFolders();
    // An unreadable store is not marked done here: the save refuses to replace it by itself, and a wipe
    // later in this run (the login's) removes it, after which the run's new groups must be saved.
}

void CKestrumApp::SaveKeyStoreUnlessDone() {
    // Each change was saved as it was made, and a change that could not be was taken back: writing the
    // table the store already holds would only refresh the "~" copy with it, and repeat a failure the
    // user has already been told.
    if (commandDone != 0 || core::GroupStoreHoldsTable()) {
        return;
    }
    // A refusal means the store on disk is not the one this run read: it stays, and there is nothing
    // the user could do about a message.
    if (core::SaveGroupStore() == core::kStoreSaveFailed) {
        TellGroupsNotSaved(nullptr);
    }
}

void CKestrumApp::ReleaseInstanceMutex() {
    if (instanceMutex.owned()) {
        ForgetInstanceOwner(getpid());
        // The mutex goes when it is closed, at the latest with the process.
        (void)instanceMutex.Release();
    }
    instanceMutex.Close();
}

} // namespace kestrum::app

// The one-item commands of the verbs of locked files.
#include "app/command_context/command_context.h"
#include "app/commands/command_services.h"
#include "app/commands/item_commands.h"
#include "app/commands/item_steps.h"
#include "app/commands/path_kind.h"
#include "app/commands/usable_groups.h"
#include "core/engine/find_group_name.h"
#include "core/settings/settings_values.h"

namespace kestrum::app {

namespace {

namespace settings = core::settings;

} // namespace

// The double-click verb: the Dblclk setting picks a temporary view, an unlock or a change of
// group. Example: with kActionTempView and a ".kvc" path, kind is kPathLockedFolder, so the first
// branch is skipped and the second unlocks. Any other setting value falls to the change of group.
int RunDecrypt(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (!PassGate(app, LoginGateForm::kItem)) {
        return kCommandDidNotRun;
    }
    const auto path = SingleItemPath(commandLine);
    // A missing single path or a failed group check returns 0, not kCommandDidNotRun; only a
    // failed gate returns that.
    if (!path || !GroupCheck(app.changeGroupEngine, *path)) {
        return 0;
    }
    const int kind = PathKind(*path);
    const int action = settings::Dblclk();
    if (action == settings::kActionTempView && kind != kPathLockedFolder) {
        RunTempViewDialog(*path, core::DialogRole::CurrentDialog);
    } else if (action == settings::kActionTempView || action == settings::kActionUnlock) {
        // A locked folder has no temporary view.
        BusyBracket busy(app);
        UnlockOneItem(app, *path, settings::UnlockMode());
    } else {
        ChosenGroup group;
        // Nothing changes when the group choice does not succeed, and BusyBracket covers only the
        // change itself.
        if (ChooseGroupForChange(group)) {
            BusyBracket busy(app);
            ChangeOneItem(*path, group.id());
        }
    }
    return 0;
}

// Unlocks the single item with the current UnlockMode setting; unlike RunTempView, it requests no
// quit afterwards.
int RunUnlock(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (!PassGate(app, LoginGateForm::kItem)) {
        return kCommandDidNotRun;
    }
    const auto path = SingleItemPath(commandLine);
    if (!path || !GroupCheck(*path)) {
        return 0;
    }
    BusyBracket busy(app);
    UnlockOneItem(app, *path, settings::UnlockMode());
    return 0;
}

int RunTempView(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (!PassGate(app, LoginGateForm::kItem)) {
        return kCommandDidNotRun;
    }
    const auto path = SingleItemPath(commandLine);
    if (!path || !GroupCheck(*path)) {
        return 0;
    }
    RunTempViewDialog(*path, core::DialogRole::CurrentDialog);
    // The quit is requested once the view dialog returns, whatever it answered.
    RequestQuit();
    return 0;
}

int RunChangeGroup(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (!PassGate(app, LoginGateForm::kItem)) {
        return kCommandDidNotRun;
    }
    // Checked before the path is taken, so with no usable group the user learns why, and no group
    // list is opened empty.
    if (CountUsableGroups() == 0) {
        ShowItemMessage(kStringNoValidGroups, core::MB_ICONINFORMATION);
        return 0;
    }
    const auto path = SingleItemPath(commandLine);
    if (!path || !GroupCheck(app.changeGroupEngine, *path)) {
        return 0;
    }
    ChosenGroup group;
    // Only IDOK changes the group; any other answer leaves the item as it is.
    if (SelectGroup(true, core::DialogRole::CurrentDialog, group.groupId) == core::IDOK) {
        BusyBracket busy(app);
        ChangeOneItem(*path, group.id());
    }
    return 0;
}

int RunFileInfo(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    // The gate uses its query-only form, and no GroupCheck runs before the info box is shown.
    if (!PassGate(app, LoginGateForm::kQueryOnly)) {
        return kCommandDidNotRun;
    }
    const auto path = SingleItemPath(commandLine);
    if (!path) {
        return 0;
    }
    core::EngineUi& ui = CommandUi();
    const std::u16string name = ItemFileName(*path);
    const std::u16string group = core::FindGroupNameForFile(*path, ui.Text(kStringUnknownGroup));
    // The main window while it is shown: its end ends the run.
    return ui.ShowLockFileInfo(name, group, core::DialogRole::MainWindow);
}

} // namespace kestrum::app

#include "app/commands/registration_commands.h"

#include <chrono>
#include <thread>

#include "app/application/dispatch_command.h"
#include "app/command_context/command_context.h"
#include "app/command_context/target_test.h"
#include "app/commands/item_steps.h"
#include "app/run_outcome/run_outcome.h"
#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "core/settings/settings_values.h"
#include "platform/com/interfaces.h"
#include "platform/dir_listing.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/loaded_library.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::app {

namespace {

namespace settings = core::settings;
namespace com = platform::com;

constexpr std::u16string_view kExtensionLibraryName = u"libKestrumExtension.so";
constexpr std::u16string_view kProductKey = u"Software\\Kestrum";
// Long enough for kestrum_target to close its window and let go of its files; the removal goes on after it.
constexpr auto kTargetQuitWait = std::chrono::seconds(5);
constexpr auto kTargetQuitPoll = std::chrono::milliseconds(50);

// One of the handler's registration exports, called once with the library loaded for that call only.
com::HRESULT CallExtension(const char* exportName) {
    platform::LoadedLibrary library(ExtensionLibraryPath());
    const auto function = library.Export<com::DllRegisterServerFunction>(exportName);
    return function != nullptr ? function() : com::E_UNEXPECTED;
}

bool WriteDefaults() {
    struct Default {
        settings::SettingId id;
        int value;
    };
    constexpr Default kBeforeExePath[] = {
        {settings::SettingId::lockMode, settings::kPlaceBeside},
        {settings::SettingId::unlockMode, settings::kPlaceBeside},
        {settings::SettingId::dblclk, settings::kActionTempView},
        {settings::SettingId::dnd, settings::kActionUnlock},
        {settings::SettingId::delPlain, settings::kDeleteItem},
        {settings::SettingId::delLock, settings::kDeleteItem},
        {settings::SettingId::scrMode, settings::kScreenSaverOn},
    };
    bool written = true;
    for (const auto& value : kBeforeExePath) {
        written = settings::WriteInt(value.id, value.value) && written;
    }
    StoreExePath();
    written = !platform::GetProfileString(u"Default", u"exePath").empty() && written;
    return settings::WriteInt(settings::SettingId::loginMode, settings::kLoginSkip) && written;
}

void AskTargetToQuit(const CommandContext& app) {
    PostKestrumMsg(app, static_cast<std::uint32_t>(ui::KestrumMsgCode::QuitTarget));
    const auto deadline = std::chrono::steady_clock::now() + kTargetQuitWait;
    while (IsTargetAbsent() != kTargetAbsent && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kTargetQuitPoll);
    }
}

} // namespace

std::u16string ExtensionLibraryPath() {
    const std::u16string folder = platform::ProgramFolder();
    return folder.empty() ? std::u16string() : folder + u"/" + std::u16string(kExtensionLibraryName);
}

int RegisterShellExtension() {
    if (CallExtension("DllRegisterServer") != com::S_OK) {
        return kRegistrationFailed;
    }
    return WriteDefaults() ? kRegistrationDone : kRegistrationFailed;
}

int StoreExePath() {
    // The other programs find this one through the stored path: a failed store is a failed command.
    return platform::WriteProfileString(u"Default", u"exePath", platform::ProgramFolder()) ? 0 : 1;
}

void RemoveUserData() {
    const std::u16string appData = platform::AppDataFolder();
    if (appData.empty() || appData.front() != u'/') {
        return;
    }
    const std::u16string folder = platform::KestrumDataFolder();
    // A data folder that is a link goes as a link: nothing is deleted through it.
    const auto kind = platform::ItemKind(folder);
    if (kind == platform::EntryKind::Link) {
        // Uninstall goes on with the rest; a link left points nowhere of ours.
        (void)platform::DeletePlainFile(folder);
        return;
    }
    if (kind != platform::EntryKind::Directory) {
        return;
    }
    for (const std::u16string_view name : {u"ksttgt.gid", u"ignorelst.gid", u"kestrum.gid"}) {
        std::u16string path = folder;
        if (core::AppendPath(path, name) != core::kAppendPathDone) {
            continue;
        }
        if (platform::ItemKind(path) == platform::EntryKind::File) {
            // A failure shows in the delete.
            (void)platform::SetFileAttributes(path,
                                              platform::GetFileAttributes(path) & ~platform::kFileAttributeReadOnly);
        }
        // Uninstall goes on with the rest; the stores are encrypted.
        (void)platform::DeletePlainFile(path);
    }
    // Uninstall goes on with the rest, as for the files above.
    (void)core::DeleteFolderTree(folder);
}

int UnregisterAll(CommandContext& app) {
    // Held to the end when kestrum_target does not run, so that none starts while its files go.
    platform::NamedMutex targetMutex;
    if (targetMutex.Create(kTargetMutexName, true) == platform::MutexCreateResult::kAlreadyExists) {
        targetMutex.Close();
        AskTargetToQuit(app);
    }
    RemoveUserData();
    const platform::RegistryResult settings = platform::DeleteKeyTree(kProductKey);
    const bool settingsGone =
        settings == platform::RegistryResult::kSuccess || settings == platform::RegistryResult::kNotFound;
    const bool unregistered = CallExtension("DllUnregisterServer") == com::S_OK;
    return settingsGone && unregistered ? kRegistrationDone : kRegistrationFailed;
}

namespace {

// The installer reads the outcome from the exit status: these commands show nothing.
int Outcome(int result) {
    if (result != kRegistrationDone) {
        NoteCommandFailed();
    }
    return result;
}

} // namespace

int RunRegist(CommandContext&, CKestrumCommandLineInfo&) {
    return Outcome(RegisterShellExtension());
}

int RunUnregist(CommandContext& app, CKestrumCommandLineInfo&) {
    return Outcome(UnregisterAll(app));
}

int RunRegistP(CommandContext&, CKestrumCommandLineInfo&) {
    return Outcome(StoreExePath());
}

int RunAddGroup(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (commandLine.silent != 0 || commandLine.pathText.empty()) {
        app.commandDone = 1;
        return 0;
    }
    if (!PassGate(app, LoginGateForm::kAddGroup)) {
        return kCommandDidNotRun;
    }
    RegisterMemberKey(app, commandLine.pathText);
    return 0;
}

} // namespace kestrum::app

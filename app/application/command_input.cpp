#include "app/application/command_input.h"

#include <QDir>
#include <QStringList>
#include <cstdio>

#include "core/engine/engine_ui.h"
#include "platform/dir_listing.h"
#include "platform/text.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

bool TakesItems(int command) {
    switch (command) {
    case kCommandDrop:
    case kCommandEncrypt:
    case kCommandDecrypt:
    case kCommandDispFileInfo:
    case kCommandUnlock:
    case kCommandTempView:
    case kCommandChangeGroup:
        return true;
    default:
        return false;
    }
}

void SayOnStandardError(const std::string& line) {
    std::fputs(("kestrum: " + line + "\n").c_str(), stderr);
}

} // namespace

int CheckCommandInput(CKestrumCommandLineInfo& commandLine) {
    if (commandLine.command == kCommandUnknown) {
        SayOnStandardError("unknown switch " + platform::ToUtf8(commandLine.unknownSwitch) + "; nothing was done.");
        return kInputUnusable;
    }
    if (!TakesItems(commandLine.command)) {
        return kInputUsable;
    }
    const std::string name = platform::ToUtf8(CommandArgument(commandLine.command));
    if (commandLine.pathList.empty()) {
        SayOnStandardError(name + " needs the files or folders to work on; none was given.");
        return kInputUnusable;
    }
    QStringList missing;
    std::vector<std::u16string> present;
    for (const std::u16string& path : commandLine.pathList) {
        if (platform::ItemKind(path)) {
            present.push_back(path);
        } else {
            missing.push_back(QDir::toNativeSeparators(QString::fromStdU16String(path)));
        }
    }
    if (missing.isEmpty()) {
        return kInputUsable;
    }
    ui::MessageBoxes::ShowText(
        ui::LoadString(kStringItemsMissing).replace(QStringLiteral("%s"), missing.join(QLatin1Char('\n'))),
        core::MB_OK | core::MB_ICONWARNING);
    commandLine.pathList = std::move(present);
    commandLine.CollectPaths();
    return commandLine.pathList.empty() ? kInputUnusable : kInputUsable;
}

} // namespace kestrum::app

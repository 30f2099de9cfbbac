#include "app/application/command_input.h"

#include <QDir>
#include <QStringList>
#include <cstdio>
#include <unordered_set>

#include "app/run_outcome/run_outcome.h"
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

// A selection names each item once, however often it was dropped or listed.
void DropRepeatedPaths(std::vector<std::u16string>& paths) {
    std::unordered_set<std::u16string> seen;
    std::vector<std::u16string> once;
    for (const std::u16string& path : paths) {
        if (seen.insert(path).second) {
            once.push_back(path);
        }
    }
    paths = std::move(once);
}

// One message naming the first kMaxNamedItems items and counting the rest, so that a huge list stays a
// message a person can read.
void ShowNamedItems(int stringId, const std::vector<std::u16string>& paths) {
    QStringList names;
    for (std::size_t i = 0; i < paths.size() && i < kMaxNamedItems; ++i) {
        // Names past the path rule's 260 units are shown by their start, so that the box stays on the screen.
        QString name = QDir::toNativeSeparators(QString::fromStdU16String(paths[i]));
        if (name.size() > kMaxShownNameUnits) {
            name = name.left(kMaxShownNameUnits - 1) + QChar(0x2026);
        }
        names.push_back(name);
    }
    if (paths.size() > kMaxNamedItems) {
        names.push_back(ui::LoadString(kStringMoreItems)
                            .replace(QStringLiteral("%s"), QString::number(paths.size() - kMaxNamedItems)));
    }
    ui::MessageBoxes::ShowText(ui::LoadString(stringId).replace(QStringLiteral("%s"), names.join(QLatin1Char('\n'))),
                               core::MB_OK | core::MB_ICONWARNING);
}

} // namespace

int CheckCommandInput(CKestrumCommandLineInfo& commandLine) {
    if (commandLine.command == kCommandUnknown) {
        SayOnStandardError("unknown switch " + platform::ToUtf8(commandLine.unknownSwitch) + "; nothing was done.");
        return kInputUnusable;
    }
    if (!commandLine.unreadLists.empty()) {
        ShowNamedItems(kStringListUnread, commandLine.unreadLists);
    }
    if (!TakesItems(commandLine.command)) {
        return kInputUsable;
    }
    DropRepeatedPaths(commandLine.pathList);
    const std::string name = platform::ToUtf8(CommandArgument(commandLine.command));
    if (commandLine.pathList.empty()) {
        SayOnStandardError(name + " needs the files or folders to work on; none was given.");
        return kInputUnusable;
    }
    std::vector<std::u16string> missing;
    std::vector<std::u16string> present;
    for (std::u16string& path : commandLine.pathList) {
        (platform::ItemKind(path) ? present : missing).push_back(std::move(path));
    }
    if (missing.empty()) {
        commandLine.pathList = std::move(present);
        return kInputUsable;
    }
    // The items that exist are worked on, but not everything that was asked for can be done.
    NoteCommandFailed();
    ShowNamedItems(kStringItemsMissing, missing);
    commandLine.pathList = std::move(present);
    commandLine.CollectPaths();
    return commandLine.pathList.empty() ? kInputUnusable : kInputUsable;
}

} // namespace kestrum::app

/*
 * SystemViewDesktop passes each request to a free function: Open looks up the file's default
 * viewer command and starts it in the file's folder, while the hold, folder-use and watch queries
 * go straight through.
 */
#include "core/tempview/view_desktop.h"

#include "core/tempview/default_viewer.h"
#include "core/tempview/file_holders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

OpenedViewer SystemViewDesktop::Open(const std::u16string& file) {
    // Returned untouched when no viewer command exists, so started stays false and process empty.
    OpenedViewer opened;
    const std::vector<std::string> command = DefaultViewerCommand(file);
    if (command.empty()) {
        return opened;
    }
    const std::u16string folder(platform::FindFolder(file));
    // A file without a folder part starts its viewer in the root folder.
    opened.process = StartProcess(command, platform::ToUtf8(folder.empty() ? u"/" : folder));
    opened.started = opened.process != nullptr;
    return opened;
}

bool SystemViewDesktop::IsHeld(const std::u16string& file) {
    return IsFileOpenElsewhere(file);
}

bool SystemViewDesktop::IsFolderInUse(const std::u16string& folder) {
    return IsFolderInUseElsewhere(folder);
}

std::unique_ptr<WatchEvents> SystemViewDesktop::Watch(const std::u16string& folder, ChildProcess* viewer) {
    return WatchFolderAndViewer(folder, viewer);
}

} // namespace kestrum::core

/*
 * Starts Kestrum on a selection: the paths go into a list file, and Kestrum's program, found
 * through the profile, is started detached with the arguments that name that list.
 */
#include "shellext/lock_launch.h"

#include "core/path_list/path_list_file.h"
#include "platform/file_ops.h"
#include "platform/process_start.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "shellext/handler_ids.h"

namespace kestrum::shellext {

int WriteSelectionList(const std::vector<std::u16string>& selection, std::u16string& listPath) {
    listPath.clear();
    std::vector<std::u16string> kept;
    for (const auto& path : selection) {
        // Only paths that TravelsInPathList accepts go into the list; if none are left, nothing is
        // written.
        if (core::TravelsInPathList(path)) {
            kept.push_back(path);
        }
    }
    if (kept.empty()) {
        return kSelectionNotWritten;
    }
    return core::WritePathListFile(core::kExtensionListPrefix, kept, listPath) == core::kPathListWritten
               ? kSelectionWritten
               : kSelectionNotWritten;
}

std::u16string KestrumProgramPath() {
    std::u16string folder = platform::GetProfileString(u"Default", u"exePath");
    if (folder.empty()) {
        return {};
    }
    // A missing trailing slash is added, so "/opt/kestrum" gives "/opt/kestrum/kestrum".
    if (folder.back() != u'/') {
        folder.push_back(u'/');
    }
    return folder + std::u16string(kKestrumProgramName);
}

bool LaunchLockCommand(const std::vector<std::u16string>& selection) {
    const std::u16string program = KestrumProgramPath();
    if (program.empty()) {
        return false;
    }
    std::u16string listPath;
    // The program is looked up before the list is written, so a missing exePath leaves no file
    // behind.
    if (WriteSelectionList(selection, listPath) != kSelectionWritten) {
        return false;
    }
    // argv[0] is the program path, followed by the list arguments, all as UTF-8.
    std::vector<std::string> argv{platform::ToUtf8(program)};
    for (const auto& argument : core::PathListArguments(core::kExtensionListPrefix, listPath)) {
        argv.push_back(platform::ToUtf8(argument));
    }
    if (!platform::StartDetachedProcess(argv)) {
        // Nobody will read it: a list left here would hold the names of the user's files.
        // Already failing; nothing else could remove it here.
        (void)platform::DeletePlainFile(listPath);
        return false;
    }
    return true;
}

} // namespace kestrum::shellext

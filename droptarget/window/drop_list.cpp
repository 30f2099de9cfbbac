/*
 * Keeps only the dropped paths that can travel as lines, then writes them as one list under the
 * drop target's prefix.
 */
#include "droptarget/window/drop_list.h"

#include "core/path_list/path_list_file.h"

namespace kestrum::target {

int WriteDropList(const std::vector<std::u16string>& paths, std::u16string& listPath) {
    std::vector<std::u16string> travelling;
    for (const std::u16string& path : paths) {
        if (core::TravelsInPathList(path)) {
            travelling.push_back(path);
        }
    }
    // Only kPathListWritten counts; every other outcome reports not written.
    return core::WritePathListFile(core::kTargetListPrefix, travelling, listPath) == core::kPathListWritten
               ? kDropListWritten
               : kDropListNotWritten;
}

} // namespace kestrum::target

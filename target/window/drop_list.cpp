/*
 * Writes a target list file from a drop, leaving out paths holding CR, LF or NUL.
 */
#include "target/window/drop_list.h"

#include "app/command_line/path_list_file.h"

namespace kestrum::target {

int WriteDropList(const std::vector<std::u16string>& paths, std::u16string& listPath) {
    std::vector<std::u16string> travelling;
    for (const std::u16string& path : paths) {
        // The length 3 keeps the NUL in the set; without it the literal would end at \0.
        if (path.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string::npos) {
            travelling.push_back(path);
        }
    }
    return app::WritePathListFile(app::kTargetListPrefix, travelling, listPath) == app::kPathListWritten
               ? kDropListWritten
               : kDropListNotWritten;
}

} // namespace kestrum::target

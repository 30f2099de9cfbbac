#include "core/groups/work_folders.h"

#include <string>

#include "core/fs/path_append.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace kestrum::core {

void MakeWorkFolders() {
    const std::u16string base = platform::KestrumDataFolder();
    if (base.size() >= platform::kMaxPath) {
        return;
    }
    // Work and Zip hold plain work copies while a job runs: none of them is for other users.
    if (!platform::EnsurePrivateFolder(base)) {
        // A refused base (not ours, or a link) gets no work folders made in it.
        return;
    }
    for (const std::u16string_view sub : {u"Work", u"Zip", u"Target"}) {
        std::u16string path = base;
        if (AppendPath(path, sub) == kAppendPathDone) {
            // A refused one is not fixed here; the jobs make their own 0700 folders below it.
            (void)platform::EnsurePrivateFolder(path);
        }
    }
}

} // namespace kestrum::core

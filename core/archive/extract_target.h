// Where an extracted entry lands: folders reached one step at a time by descriptor below the base,
// never through a link, and a file that replaces an existing one only once its new content is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/archive/archive_result.h"
#include "platform/file.h"
#include "platform/file_times.h"
#include "platform/tree_walker.h"

namespace kestrum::core::zip {

// The folders of the last path reached below a base folder, held open: the entries of one folder
// reuse them, and a folder renamed or swapped by someone else meanwhile is never looked up by its
// name again. A folder reached stays open for whoever still holds it once the chain moves on.
class FolderChain {
public:
    // base must stay open while the chain is used.
    void Reset(const platform::Folder* base);
    // The folder `relative` ("a/b/c", '/'-separated, possibly empty) below the base, each missing step
    // made. A link, a file or anything but a folder in the way gives nullptr. The base is not owned
    // by what this gives for an empty path.
    std::shared_ptr<const platform::Folder> Reach(std::u16string_view relative);

private:
    const platform::Folder* base_ = nullptr;
    std::vector<std::pair<std::string, std::shared_ptr<platform::Folder>>> steps_;
};

// A new file as the entry `name` of an open folder. An existing file there is renamed to a hidden name
// in the same folder first and comes back unless Commit succeeds; a link, a folder, a read-only file
// or one that another open of ours holds is left alone and refuses the output.
class ReplacingOutput {
public:
    ReplacingOutput() = default;
    ~ReplacingOutput(); // rolls back unless committed
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;

    // Ok or CannotCreate. folder must stay open until Commit or the roll-back.
    ArchiveResult Begin(const platform::Folder& folder, std::string_view name);
    platform::File& file() { return file_; }

    // Sets the times (when lastWrite is not zero), makes the file read-only when asked and closes it,
    // then drops the old file. WriteFailed, with the old file back, when a step fails.
    ArchiveResult Commit(const platform::FileTimes& times, bool readOnly);

private:
    void RollBack();

    const platform::Folder* folder_ = nullptr;
    std::string name_;
    std::string aside_;
    platform::File file_;
    bool begun_ = false;
    bool created_ = false;
};

} // namespace kestrum::core::zip

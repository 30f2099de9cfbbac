// Where an extracted entry lands: folders made one by one without passing through a link, and a
// file that replaces an existing one only once its new content is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/archive/archive_result.h"
#include "platform/file.h"
#include "platform/file_times.h"

namespace kestrum::core::zip {

// Makes every missing folder of `relative` ("a/b/c", '/' separated) below `base`, which must exist.
// Each step must be a real folder: a link, a file or anything else in the way refuses with false.
[[nodiscard]] bool MakeFoldersBelow(const std::u16string& base, std::u16string_view relative);

// A new file at a path. An existing file there is moved to a hidden name in the same folder first
// and comes back unless Commit succeeds; a link, a folder, a read-only file or one that another open
// of ours holds is left alone and refuses the output.
class ReplacingOutput {
public:
    ReplacingOutput() = default;
    ~ReplacingOutput(); // rolls back unless committed
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;

    // Ok or CannotCreate.
    ArchiveResult Begin(const std::u16string& path);
    platform::File& file() { return file_; }

    // Sets the times (when lastWrite is not zero) and closes the file, then makes it read-only when
    // asked, and drops the old file. WriteFailed, with the old file back, when a step fails.
    ArchiveResult Commit(const platform::FileTimes& times, bool readOnly);

private:
    void RollBack();

    std::u16string path_;
    std::u16string aside_;
    platform::File file_;
    bool begun_ = false;
    bool created_ = false;
};

} // namespace kestrum::core::zip

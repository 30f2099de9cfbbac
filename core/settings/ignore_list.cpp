#include "core/settings/ignore_list.h"

#include <cstdint>

#include "core/format/list_file.h"
#include "core/format/plain_twin.h"
#include "core/fs/path_append.h"
#include "core/settings/ignore_list_text.h"
#include "platform/file_ops.h"
#include "platform/folders.h"

namespace kestrum::core::settings {

std::u16string IgnoreListPath() {
    std::u16string path = platform::KestrumDataFolder();
    if (AppendPath(path, kIgnoreListFileName) != kAppendPathDone) {
        return {};
    }
    return path;
}

std::u16string IgnoreListPlainPath() {
    std::u16string path = IgnoreListPath();
    if (path.empty()) {
        return {};
    }
    path.resize(path.size() - std::u16string_view(u"gid").size());
    return path + u"tmp";
}

int ReadIgnoreList(CipherContext& context, std::vector<std::u16string>& extensions) {
    extensions.clear();
    const std::u16string listPath = IgnoreListPath();
    if (listPath.empty() || !platform::FileExists(listPath)) {
        return kIgnoreListUnreadable;
    }
    PlainTwin twin(IgnoreListPlainPath());
    if (DecryptListFile(context, listPath, twin.path()) != kDecryptListFileDone) {
        return kIgnoreListUnreadable;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadPlainFile(twin.path(), bytes)) {
        return kIgnoreListUnreadable;
    }
    extensions = DecodeIgnoreListText(bytes);
    return kIgnoreListRead;
}

int SaveIgnoreList(CipherContext& context, const std::vector<std::u16string>& extensions) {
    const std::u16string listPath = IgnoreListPath();
    if (listPath.empty()) {
        return kIgnoreListPlainNotWritten;
    }
    // The data folder is made at start-up; a first save from a fresh account may come before that.
    // A missing folder shows as a failed write below.
    (void)platform::CreateDirectories(platform::KestrumDataFolder(), 0700);
    PlainTwin twin(IgnoreListPlainPath());
    if (!WritePlainFile(twin.path(), EncodeIgnoreListText(extensions))) {
        return kIgnoreListPlainNotWritten;
    }
    // EncryptListFile writes beside the list and renames over it only when the new file is whole,
    // so the old list survives every failure here.
    if (EncryptListFile(context, twin.path(), listPath) != kEncryptListFileDone) {
        return kIgnoreListNotEncrypted;
    }
    return kIgnoreListSaved;
}

} // namespace kestrum::core::settings

/*
 * Forms the names an unlock writes to: the plain name of a locked item, the target path that
 * unlockMode picks, and the work and zip copy paths. A locked file's plain name comes from the
 * extension stored in its header, read as ANSI text. That extension is accepted only when
 * IsSafeStoredExtension passes, and PlainNameFromBase joins it to the base; a locked folder
 * becomes <name>.zip. MakeUnlockTarget builds on MakeUnlockNameBeside and reports each refusal
 * through unlockResult, so its caller reads the code from the shared state.
 */
#include "core/engine/unlock_names.h"

#include <array>

#include "core/engine/engine_paths.h"
#include "core/engine/lock_job_state.h"
#include "core/format/lock_header.h"
#include "core/fs/path_append.h"
#include "core/settings/settings_values.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

constexpr int kStringFolderNotFound = 248;

[[nodiscard]] int ReadStoredExtension(const std::u16string& lockedPath, std::u16string& extension) {
    platform::File file;
    if (file.Open(lockedPath, "rb") != platform::FileResult::Ok) {
        return kUnlockNameUnreadable;
    }
    // The array is zero-filled and one unit longer than the stored field, leaving room for a
    // terminator after a full-length field; the string_view below stops at the first zero.
    std::array<char, kLockExtensionBytes + 1> stored{};
    if (ReadHeaderExtension(stored, std::move(file)) != kReadHeaderExtensionDone) {
        return kUnlockNameUnreadable;
    }
    std::u16string text;
    if (platform::FromAnsi(std::string_view(stored.data()), text) != platform::FromCodePageResult::kOk ||
        !IsSafeStoredExtension(text)) {
        return kUnlockNameUnreadable;
    }
    extension = std::move(text);
    return kUnlockNameFormed;
}

bool IsUsableName(std::u16string_view name) {
    // Rejects empty, "." and "..", which would name the folder itself or its parent rather than an
    // item in it.
    return !name.empty() && name != u"." && name != u"..";
}

// Puts the real code in unlockResult and returns the single refusal value, since
// MakeUnlockTarget's own result only tells formed from refused.
int Refuse(int code) {
    TheLockJobState().unlockResult = code;
    return kUnlockTargetRefused;
}

} // namespace

bool IsUnlockableName(std::u16string_view path) {
    return HasExtension(path, u".kvt") || HasExtension(path, u".kvc");
}

bool IsLockedFolderName(std::u16string_view path) {
    return HasExtension(path, u".kvc");
}

bool IsSafeStoredExtension(std::u16string_view extension) {
    // An empty stored extension is accepted, and the plain name is then the base name unchanged.
    if (extension.empty()) {
        return true;
    }
    // A leading dot is required and ".." is refused anywhere, so the extension cannot climb
    // folders.
    if (extension.front() != u'.' || extension.find(u"..") != std::u16string_view::npos) {
        return false;
    }
    for (const char16_t c : extension) {
        // Control characters, DEL and both separators are refused so the extension stays inside
        // one name; ".txt" passes, ".a/b" fails.
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') {
            return false;
        }
    }
    return true;
}

std::u16string PlainNameFromBase(std::u16string_view base, std::u16string_view storedExtension) {
    std::u16string_view kept = base;
    // The ending "_txt" has as many units as ".txt", so the base must be strictly longer than the
    // extension to keep at least one unit. Example: "Report_TXT" with ".txt" matches ignoring case
    // and gives "Report.txt", while a base of just "_txt" is kept whole and gives "_txt.txt".
    if (!storedExtension.empty() && base.size() > storedExtension.size()) {
        const std::u16string ending = u"_" + std::u16string(storedExtension.substr(1));
        if (EqualsIgnoringCase(base.substr(base.size() - ending.size()), ending)) {
            kept = base.substr(0, base.size() - ending.size());
        }
    }
    return std::u16string(kept) + std::u16string(storedExtension);
}

int MakeUnlockNameBeside(const std::u16string& lockedPath, std::u16string& name) {
    const auto parts = platform::SplitPath(lockedPath);
    if (!parts) {
        return kUnlockNameUnreadable;
    }
    std::u16string formed;
    if (IsLockedFolderName(lockedPath)) {
        // For a folder the base itself is tested, because the formed name with ".zip" added is
        // never empty or a dot name.
        formed = parts->name + u".zip";
        if (!IsUsableName(parts->name)) {
            return kUnlockNameUnreadable;
        }
    } else {
        std::u16string extension;
        if (const int read = ReadStoredExtension(lockedPath, extension); read != kUnlockNameFormed) {
            return read;
        }
        formed = PlainNameFromBase(parts->name, extension);
        if (!IsUsableName(formed)) {
            return kUnlockNameUnreadable;
        }
    }
    // Names of kMaxPath units or more are refused even before a folder is put in front of them.
    if (formed.size() >= platform::kMaxPath) {
        return kUnlockNameTooLong;
    }
    name = std::move(formed);
    return kUnlockNameFormed;
}

int MakeUnlockTarget(EngineUi& ui, const std::u16string& lockedPath, std::u16string& target, int mode) {
    std::u16string name;
    if (const int formed = MakeUnlockNameBeside(lockedPath, name); formed != kUnlockNameFormed) {
        return Refuse(formed);
    }
    std::u16string path;
    if (mode == kUnlockBesideItem) {
        path = std::u16string(platform::FindFolder(lockedPath));
        if (AppendPathText(path, name) != kAppendPathDone) {
            return Refuse(kUnlockNameTooLong);
        }
    } else {
        path = mode == kUnlockToDesktop ? platform::DesktopFolder() : settings::UnlockPath();
        // Only unlockPath is checked for being a folder, and message 248 is shown here before the
        // refusal with -90; the Desktop folder is taken as given.
        if (mode != kUnlockToDesktop && !platform::IsDirectory(path)) {
            ui.Message(kStringFolderNotFound, MB_OK | MB_ICONINFORMATION);
            return Refuse(kUnlockNoFolder);
        }
        if (AppendPath(path, name) != kAppendPathDone) {
            return Refuse(kUnlockNameTooLong);
        }
    }
    // A stored extension of ".kvt" could name the locked file itself, which the unlock would then
    // replace and delLock delete.
    if (IsSameItem(path, lockedPath)) {
        return Refuse(kUnlockNameUnreadable);
    }
    target = std::move(path);
    return kUnlockTargetFormed;
}

std::u16string PlainFolderOf(const std::u16string& archiveTarget) {
    return WithoutExtension(archiveTarget);
}

int MakeWorkCopyPath(const std::u16string& workFolder, const std::u16string& lockedPath, std::u16string& path) {
    std::u16string_view name = platform::FindFileName(lockedPath);
    std::u16string formed = workFolder;
    // A locked folder loses its extension and gains ".zip" (a.kvc gives <work>/a.zip), while a
    // locked file keeps its own name.
    const bool appended = IsLockedFolderName(lockedPath) ? AppendPath(formed, WithoutExtension(name) + u".zip")
                                                         : AppendPath(formed, name);
    if (appended != kAppendPathDone) {
        return kUnlockNameTooLong;
    }
    path = std::move(formed);
    return kUnlockNameFormed;
}

int MakeZipCopyPath(const std::u16string& zipFolder, const std::u16string& lockedPath, std::u16string& path) {
    std::u16string formed = zipFolder;
    // The copy is always <name>.zip, whatever extension the locked name had.
    if (AppendPath(formed, WithoutExtension(platform::FindFileName(lockedPath)) + u".zip") != kAppendPathDone) {
        return kUnlockNameTooLong;
    }
    path = std::move(formed);
    return kUnlockNameFormed;
}

} // namespace kestrum::core

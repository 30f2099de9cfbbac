#include "core/groups/kept_store.h"

#include <cerrno>
#include <ctime>

#include <sys/stat.h>

#include "core/fs/path_append.h"
#include "core/groups/group_store.h"
#include "core/login/login_password.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

enum class Presence { kAbsent, kPresent, kUnknown };

Presence PresenceOf(const std::u16string& path) {
    if (path.empty()) {
        return Presence::kUnknown;
    }
    struct stat item {};
    if (::lstat(platform::ToUtf8(path).c_str(), &item) == 0) {
        return Presence::kPresent;
    }
    return errno == ENOENT ? Presence::kAbsent : Presence::kUnknown;
}

// "kestrum-kept-20261217-014500.gid", with "-2", "-3", ... when that name is taken.
std::u16string AsideName(int attempt) {
    const std::time_t now = platform::NowTime();
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("kestrum-kept-") + stamp;
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return platform::FromUtf8(name + ".gid");
}

// Moves the store and its "~" copy to a dated name in the same folder; never over anything. An empty backup
// path moves the store alone.
int SetStoreAside(const std::u16string& store, const std::u16string& backup, std::u16string& asidePath) {
    constexpr int kAttempts = 100;
    const bool storePresent = PresenceOf(store) == Presence::kPresent;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::u16string aside = platform::KestrumDataFolder();
        std::u16string asideBackup;
        if (AppendPath(aside, AsideName(attempt)) != kAppendPathDone) {
            return kKeptStoreStays;
        }
        asideBackup = aside;
        if (AppendPathText(asideBackup, u"~") != kAppendPathDone) {
            return kKeptStoreStays;
        }
        if (PresenceOf(aside) != Presence::kAbsent || PresenceOf(asideBackup) != Presence::kAbsent) {
            continue;
        }
        if (storePresent) {
            const platform::FileResult moved = platform::MoveFileNoReplace(store, aside);
            if (moved == platform::FileResult::AlreadyExists) {
                continue;
            }
            if (moved != platform::FileResult::Ok) {
                return kKeptStoreStays;
            }
        }
        // The "~" copy is an older state of the same store: it goes beside it, or with it when alone.
        if (!backup.empty() && PresenceOf(backup) == Presence::kPresent &&
            platform::MoveFileNoReplace(backup, storePresent ? asideBackup : aside) != platform::FileResult::Ok &&
            !storePresent) {
            return kKeptStoreStays;
        }
        asidePath = aside;
        return kKeptStoreSetAside;
    }
    return kKeptStoreStays;
}

// A copy of the legacy form opens under any password: only one of the current form tells the user's.
bool CopyOpensUnderStoredPassword(const std::u16string& backup) {
    PasswordText password;
    return ReadLoginPassword(password) == kPasswordTextRead && StoreFileOpensUnder(backup, password.View());
}

// The store does not open and its "~" copy does: the copy is the user's store again. The store is moved
// aside first, never replaced: it may be the newer one, under an earlier password.
int PutCopyInPlace(const std::u16string& store, const std::u16string& backup, std::u16string& asidePath) {
    if (SetStoreAside(store, std::u16string(), asidePath) != kKeptStoreSetAside) {
        return kKeptStoreStays;
    }
    return platform::MoveFileNoReplace(backup, store) == platform::FileResult::Ok ? kKeptStoreCopyInUse
                                                                                  : kKeptStoreStays;
}

} // namespace

bool GroupStoreFileIsAbsent() {
    return PresenceOf(GroupStoreFilePath()) == Presence::kAbsent;
}

bool GroupStoreMayBePresent() {
    return PresenceOf(GroupStoreFilePath()) != Presence::kAbsent ||
           PresenceOf(GroupStoreBackupPath()) != Presence::kAbsent;
}

int KeepGroupStoreUnderNewPassword(std::u16string& asidePath) {
    asidePath.clear();
    const std::u16string store = GroupStoreFilePath();
    const std::u16string backup = GroupStoreBackupPath();
    const Presence storePresence = PresenceOf(store);
    if (storePresence == Presence::kUnknown) {
        return kKeptStoreStays;
    }
    const Presence backupPresence = PresenceOf(backup);
    if (storePresence == Presence::kPresent) {
        if (StoreFileOpens(store)) {
            return kKeptStoreOpens;
        }
        return backupPresence == Presence::kPresent && CopyOpensUnderStoredPassword(backup)
                   ? PutCopyInPlace(store, backup, asidePath)
                   : SetStoreAside(store, backup, asidePath);
    }
    if (backupPresence == Presence::kAbsent) {
        return kKeptStoreNone;
    }
    if (backupPresence == Presence::kPresent && StoreFileOpens(backup)) {
        // Only the spare survived: it becomes the store again.
        return platform::MoveFileNoReplace(backup, store) == platform::FileResult::Ok ? kKeptStoreOpens
                                                                                      : kKeptStoreStays;
    }
    return backupPresence == Presence::kPresent ? SetStoreAside(store, backup, asidePath) : kKeptStoreStays;
}

} // namespace kestrum::core

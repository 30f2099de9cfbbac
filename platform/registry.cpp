#include "platform/registry.h"

#include "platform/fault_injection.h"
#include "platform/folders.h"
#include "platform/in_memory_hive.h"
#include "platform/registry_names.h"
#include "platform/sqlite_db.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrum::platform {

namespace {

// Long enough for another process's transaction of a few rows, short enough that a stuck one is reported.
constexpr int kBusyTimeoutMs = 10000;
constexpr std::int64_t kRootKeyId = 1;
constexpr int kSchemaVersion = 1;

enum class Access { kRead, kWrite };

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER,
    name BLOB NOT NULL,
    fold BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, fold);
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES (1, NULL, x'', x'');
CREATE TABLE IF NOT EXISTS vals(
    key INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, fold)) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

std::string HiveFolderUtf8() {
    return ToUtf8(ConfigFolder()) + "/kestrum";
}

std::string HivePathUtf8() {
    return HiveFolderUtf8() + "/registry.sqlite3";
}

// Creates the file with its private mode before SQLite does, which would use the umask; SQLite gives its
// journal files the mode of the database file.
bool PrepareHiveFile(const std::string& path) {
    if (!EnsurePrivateFolder(FromUtf8(HiveFolderUtf8()))) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

int SchemaVersion(const SqliteDatabase& db) {
    SqliteStatement query(db, "PRAGMA user_version");
    return query.Step() ? static_cast<int>(query.ColumnInt(0)) : -1;
}

std::string PragmaText(const SqliteStatement& statement) {
    const auto text = statement.ColumnBlob(0);
    return std::string(text.begin(), text.end());
}

// A rollback journal: a reader needs nothing but a lock on the file, so the hive reads on a full disk and
// on a read-only file system (write-ahead logging must make its shared-memory file even to read). Hives
// of earlier versions used the log; switching back needs the file to itself, so a process that meets one
// while another uses it tries again for a while.
bool UseRollbackJournal(const SqliteDatabase& db) {
    constexpr int kPauseMs = 10;
    for (int waited = 0; waited <= kBusyTimeoutMs; waited += kPauseMs) {
        SqliteStatement mode(db, "PRAGMA journal_mode=DELETE");
        if (mode.Step()) {
            return PragmaText(mode) == "delete";
        }
        if (!mode.busy()) {
            return false;
        }
        usleep(kPauseMs * 1000);
    }
    return false;
}

// The file's identity when it was opened, so that a damaged hive is set aside only while it is still the
// one this call found damaged.
struct HiveIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

enum class HiveState {
    kOpened,
    kAbsent,  // no hive file (or an empty one): every key is missing
    kDamaged, // the file is no database of ours: it reads as empty, and the next write starts a new one
    kFailed,  // the file is there but cannot be opened or read now
};

HiveState SchemaState(SqliteDatabase& db, Access access) {
    const int version = SchemaVersion(db);
    if (version == kSchemaVersion) {
        return HiveState::kOpened;
    }
    if (version < 0) {
        return db.damaged() ? HiveState::kDamaged : HiveState::kFailed;
    }
    if (access == Access::kRead) {
        // A file that never received its tables holds no values; making them is a write.
        return HiveState::kAbsent;
    }
    return detail::EnsureHiveSchema(db) ? HiveState::kOpened : HiveState::kFailed;
}

// A hive written by an earlier version while the log cannot be left (no room for its shared memory, a
// read-only file system) is read as a file nobody changes. Only while its log holds nothing (the failed
// attempt to leave it may have made an empty one): otherwise the log may hold the latest writes, which
// such a read would miss.
HiveState OpenLoggedHiveForReading(SqliteDatabase& db, const std::string& path) {
    struct stat log {};
    const bool logHoldsNothing = lstat((path + "-wal").c_str(), &log) == 0 ? log.st_size == 0 : errno == ENOENT;
    if (!logHoldsNothing || !db.OpenImmutable(path)) {
        return HiveState::kFailed;
    }
    return SchemaState(db, Access::kRead);
}

HiveState OpenHive(SqliteDatabase& db, Access access, HiveIdentity& identity) {
    const std::string path = HivePathUtf8();
    if (access == Access::kWrite && !PrepareHiveFile(path)) {
        return HiveState::kFailed;
    }
    struct stat file {};
    if (lstat(path.c_str(), &file) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? HiveState::kAbsent : HiveState::kFailed;
    }
    identity = {file.st_dev, file.st_ino};
    if (access == Access::kRead && file.st_size == 0) {
        return HiveState::kAbsent;
    }
    if (!db.Open(path, kBusyTimeoutMs)) {
        return HiveState::kFailed;
    }
    if (!UseRollbackJournal(db)) {
        if (db.damaged()) {
            return HiveState::kDamaged;
        }
        if (access == Access::kWrite) {
            return HiveState::kFailed;
        }
        db.Close();
        return OpenLoggedHiveForReading(db, path);
    }
    // NORMAL keeps the file sound through a crash; the folder flush after each commit (FlushCommit) makes
    // the commit itself durable.
    if (!db.Exec("PRAGMA synchronous=NORMAL")) {
        return db.damaged() ? HiveState::kDamaged : HiveState::kFailed;
    }
    return SchemaState(db, access);
}

// Moves a damaged hive and its journal out of the way under a dated name, kept for a look at what was in
// it, so that the settings can start again. Another process may have done it already: then the hive is
// left alone.
bool SetDamagedHiveAside(const HiveIdentity& found) {
    const std::string path = HivePathUtf8();
    struct stat file {};
    if (lstat(path.c_str(), &file) != 0 || file.st_dev != found.device || file.st_ino != found.inode) {
        return true;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string aside = path + ".damaged-" + stamp;
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        // A journal left beside it belongs to the damaged file and goes along with it.
        (void)std::rename((path + companion).c_str(), (aside + companion).c_str());
    }
    return std::rename(path.c_str(), aside.c_str()) == 0;
}

// Set by the test seam's InMemoryHive only; a program's calls always open the hive file.
thread_local SqliteDatabase* heldHive = nullptr;

// A hive with no values, for reading one that is absent or damaged.
bool OpenEmptyHive(SqliteDatabase& db) {
    return db.OpenInMemory() && detail::EnsureHiveSchema(db);
}

// In rollback-journal mode a commit is the journal's delete, which only a flush of the folder keeps
// through a power cut. It is what synchronous=EXTRA does, made here once the commit has let the hive's
// lock go, so that other writers do not wait for the disk meanwhile.
RegistryResult FlushCommit(RegistryResult result) {
    if (result != RegistryResult::kSuccess) {
        return result;
    }
    const UniqueFd folder(open(HiveFolderUtf8().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.IsOpen() && fsync(folder.Get()) == 0 ? result : RegistryResult::kFailure;
}

template <typename Body> RegistryResult RunTransaction(SqliteDatabase& db, Access access, Body& body) {
    if (!db.Exec(access == Access::kWrite ? "BEGIN IMMEDIATE" : "BEGIN")) {
        return RegistryResult::kFailure;
    }
    const RegistryResult result = body(db);
    if (result == RegistryResult::kSuccess && !db.Exec("COMMIT")) {
        // The transaction is already failing; a refused rollback ends with the connection.
        (void)db.Exec("ROLLBACK");
        return RegistryResult::kFailure;
    }
    if (result != RegistryResult::kSuccess) {
        // The transaction is already failing; a refused rollback ends with the connection.
        (void)db.Exec("ROLLBACK");
    }
    return result;
}

template <typename Body> RegistryResult ReadEmptyHive(Body& body) {
    SqliteDatabase empty;
    return OpenEmptyHive(empty) ? RunTransaction(empty, Access::kRead, body) : RegistryResult::kFailure;
}

// Runs body(db) inside one transaction of its own; the changes stay only when body gives kSuccess.
template <typename Body> RegistryResult InTransaction(Access access, Body&& body) {
    if (access == Access::kRead && CheckCallFault(FaultPoint::RegistryRead) != FileResult::Ok) {
        return RegistryResult::kFailure;
    }
    if (heldHive != nullptr) {
        return RunTransaction(*heldHive, access, body);
    }
    // A damaged hive is set aside once and the write goes to a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SqliteDatabase db;
        HiveIdentity identity;
        switch (OpenHive(db, access, identity)) {
        case HiveState::kFailed:
            return RegistryResult::kFailure;
        case HiveState::kAbsent:
            return ReadEmptyHive(body);
        case HiveState::kDamaged:
            if (access == Access::kRead) {
                return ReadEmptyHive(body);
            }
            if (!SetDamagedHiveAside(identity)) {
                return RegistryResult::kFailure;
            }
            continue;
        case HiveState::kOpened:
            break;
        }
        const RegistryResult result = RunTransaction(db, access, body);
        if (result != RegistryResult::kFailure || !db.damaged()) {
            return access == Access::kWrite ? FlushCommit(result) : result;
        }
        if (access == Access::kRead) {
            return ReadEmptyHive(body);
        }
        if (!SetDamagedHiveAside(identity)) {
            return RegistryResult::kFailure;
        }
    }
    return RegistryResult::kFailure;
}

// The id of a child key, nothing when missing; failed tells a database error from a missing key.
std::optional<std::int64_t> FindChild(const SqliteDatabase& db, std::int64_t parent, std::u16string_view name,
                                      bool& failed) {
    SqliteStatement query(db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    if (!query.Bind(1, parent) || !query.Bind(2, FoldedNameBytes(name))) {
        failed = true;
        return std::nullopt;
    }
    if (query.Step()) {
        return query.ColumnInt(0);
    }
    failed = failed || query.failed();
    return std::nullopt;
}

struct KeyLookup {
    RegistryResult result;
    std::int64_t id;
};

KeyLookup FindKey(const SqliteDatabase& db, const std::vector<std::u16string_view>& parts) {
    std::int64_t id = kRootKeyId;
    for (const auto part : parts) {
        bool failed = false;
        const auto child = FindChild(db, id, part, failed);
        if (!child) {
            return {failed ? RegistryResult::kFailure : RegistryResult::kNotFound, 0};
        }
        id = *child;
    }
    return {RegistryResult::kSuccess, id};
}

KeyLookup MakeKey(const SqliteDatabase& db, const std::vector<std::u16string_view>& parts, bool& created) {
    created = false;
    std::int64_t id = kRootKeyId;
    for (const auto part : parts) {
        bool failed = false;
        const auto child = FindChild(db, id, part, failed);
        if (failed) {
            return {RegistryResult::kFailure, 0};
        }
        if (child) {
            id = *child;
            created = false;
            continue;
        }
        SqliteStatement insert(db, "INSERT INTO keys(parent, name, fold) VALUES (?1, ?2, ?3) RETURNING id");
        if (!insert.Bind(1, id) || !insert.Bind(2, Utf16ToBytes(part)) || !insert.Bind(3, FoldedNameBytes(part)) ||
            !insert.Step()) {
            return {RegistryResult::kFailure, 0};
        }
        id = insert.ColumnInt(0);
        created = true;
    }
    return {RegistryResult::kSuccess, id};
}

// Parses the path and, inside one transaction, finds the key (or makes it) before body(db, keyId) runs.
template <typename Body>
RegistryResult WithKey(std::u16string_view keyPath, Access access, MissingKey missingKey, Body&& body) {
    const auto parts = SplitKeyPath(keyPath);
    if (!parts) {
        return RegistryResult::kInvalidParameter;
    }
    return InTransaction(access, [&](SqliteDatabase& db) {
        bool created = false;
        const KeyLookup key = missingKey == MissingKey::kCreate ? MakeKey(db, *parts, created) : FindKey(db, *parts);
        return key.result == RegistryResult::kSuccess ? body(db, key.id) : key.result;
    });
}

RegistryResult ListNames(std::u16string_view keyPath, const char* sql, std::vector<std::u16string>& names) {
    std::vector<std::u16string> found;
    const RegistryResult result =
        WithKey(keyPath, Access::kRead, MissingKey::kFail, [&](SqliteDatabase& db, std::int64_t key) {
            SqliteStatement query(db, sql);
            if (!query.Bind(1, key)) {
                return RegistryResult::kFailure;
            }
            while (query.Step()) {
                found.push_back(BytesToUtf16(query.ColumnBlob(0)));
            }
            return query.failed() ? RegistryResult::kFailure : RegistryResult::kSuccess;
        });
    if (result == RegistryResult::kSuccess) {
        names = std::move(found);
    }
    return result;
}

bool IsWellFormed(const RegistryValue& value) {
    switch (value.type) {
    case RegistryType::kDword:
        return value.data.size() == 4;
    case RegistryType::kSz:
        return value.data.size() % 2 == 0;
    case RegistryType::kBinary:
        return true;
    }
    return false;
}

} // namespace

namespace detail {

bool EnsureHiveSchema(SqliteDatabase& db) {
    if (SchemaVersion(db) == kSchemaVersion) {
        return true;
    }
    // Another process may be making the schema at the same moment; the write lock orders the two.
    if (!db.Exec("BEGIN IMMEDIATE")) {
        return false;
    }
    if (!db.Exec(kSchema) || !db.Exec("COMMIT")) {
        // The transaction is already failing; a refused rollback ends with the connection.
        (void)db.Exec("ROLLBACK");
        return false;
    }
    return true;
}

void HoldHive(SqliteDatabase* db) {
    heldHive = db;
}

} // namespace detail

RegistryValue RegistryValue::Dword(std::uint32_t value) {
    return {RegistryType::kDword,
            {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
}

RegistryValue RegistryValue::String(std::u16string_view text) {
    return {RegistryType::kSz, Utf16ToBytes(text)};
}

RegistryValue RegistryValue::Binary(std::span<const std::uint8_t> bytes) {
    return {RegistryType::kBinary, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

std::u16string RegistryHivePath() {
    return FromUtf8(HivePathUtf8());
}

RegistryResult CreateKey(std::u16string_view keyPath, bool* created) {
    const auto parts = SplitKeyPath(keyPath);
    if (!parts) {
        return RegistryResult::kInvalidParameter;
    }
    if (CheckCallFault(FaultPoint::RegistryWrite) != FileResult::Ok) {
        return RegistryResult::kFailure;
    }
    bool made = false;
    const RegistryResult result =
        InTransaction(Access::kWrite, [&](SqliteDatabase& db) { return MakeKey(db, *parts, made).result; });
    if (created != nullptr) {
        *created = result == RegistryResult::kSuccess && made;
    }
    return result;
}

RegistryResult OpenKey(std::u16string_view keyPath) {
    return WithKey(keyPath, Access::kRead, MissingKey::kFail,
                   [](SqliteDatabase&, std::int64_t) { return RegistryResult::kSuccess; });
}

RegistryResult DeleteKey(std::u16string_view keyPath) {
    return WithKey(keyPath, Access::kWrite, MissingKey::kFail, [](SqliteDatabase& db, std::int64_t key) {
        if (key == kRootKeyId) {
            return RegistryResult::kAccessDenied;
        }
        SqliteStatement children(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        if (!children.Bind(1, key)) {
            return RegistryResult::kFailure;
        }
        if (children.Step()) {
            return RegistryResult::kAccessDenied;
        }
        if (children.failed()) {
            return RegistryResult::kFailure;
        }
        SqliteStatement values(db, "DELETE FROM vals WHERE key = ?1");
        SqliteStatement self(db, "DELETE FROM keys WHERE id = ?1");
        if (!values.Bind(1, key) || !self.Bind(1, key)) {
            return RegistryResult::kFailure;
        }
        // Step's false is also "no row"; failed() below tells errors apart.
        (void)values.Step();
        (void)self.Step();
        return values.failed() || self.failed() ? RegistryResult::kFailure : RegistryResult::kSuccess;
    });
}

RegistryResult DeleteKeyTree(std::u16string_view keyPath) {
    return WithKey(keyPath, Access::kWrite, MissingKey::kFail, [](SqliteDatabase& db, std::int64_t key) {
        if (key == kRootKeyId) {
            return RegistryResult::kAccessDenied;
        }
        static constexpr const char* kTree =
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = "
            "tree.id) ";
        SqliteStatement values(db, (std::string(kTree) + "DELETE FROM vals WHERE key IN tree").c_str());
        SqliteStatement keys(db, (std::string(kTree) + "DELETE FROM keys WHERE id IN tree").c_str());
        if (!values.Bind(1, key) || !keys.Bind(1, key)) {
            return RegistryResult::kFailure;
        }
        // Step's false is also "no row"; failed() below tells errors apart.
        (void)values.Step();
        (void)keys.Step();
        return values.failed() || keys.failed() ? RegistryResult::kFailure : RegistryResult::kSuccess;
    });
}

RegistryResult SetValue(std::u16string_view keyPath, std::u16string_view name, const RegistryValue& value,
                        MissingKey missingKey) {
    if (!IsWellFormed(value)) {
        return RegistryResult::kInvalidParameter;
    }
    if (CheckCallFault(FaultPoint::RegistryWrite) != FileResult::Ok) {
        return RegistryResult::kFailure;
    }
    return WithKey(keyPath, Access::kWrite, missingKey, [&](SqliteDatabase& db, std::int64_t key) {
        // A value written again keeps the letter case of its first name, as a key does.
        SqliteStatement upsert(db, "INSERT INTO vals(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                                   "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        if (!upsert.Bind(1, key) || !upsert.Bind(2, Utf16ToBytes(name)) || !upsert.Bind(3, FoldedNameBytes(name)) ||
            !upsert.Bind(4, static_cast<std::int64_t>(value.type)) || !upsert.Bind(5, value.data)) {
            return RegistryResult::kFailure;
        }
        // Step's false is also "no row"; failed() below tells errors apart.
        (void)upsert.Step();
        return upsert.failed() ? RegistryResult::kFailure : RegistryResult::kSuccess;
    });
}

RegistryResult SetDwordValue(std::u16string_view keyPath, std::u16string_view name, std::uint32_t value,
                             MissingKey missingKey) {
    return SetValue(keyPath, name, RegistryValue::Dword(value), missingKey);
}

RegistryResult SetStringValue(std::u16string_view keyPath, std::u16string_view name, std::u16string_view text,
                              MissingKey missingKey) {
    return SetValue(keyPath, name, RegistryValue::String(text), missingKey);
}

RegistryResult SetBinaryValue(std::u16string_view keyPath, std::u16string_view name,
                              std::span<const std::uint8_t> bytes, MissingKey missingKey) {
    return SetValue(keyPath, name, RegistryValue::Binary(bytes), missingKey);
}

RegistryResult GetValue(std::u16string_view keyPath, std::u16string_view name, RegistryValue& out) {
    RegistryValue found;
    const RegistryResult result =
        WithKey(keyPath, Access::kRead, MissingKey::kFail, [&](SqliteDatabase& db, std::int64_t key) {
            SqliteStatement query(db, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
            if (!query.Bind(1, key) || !query.Bind(2, FoldedNameBytes(name))) {
                return RegistryResult::kFailure;
            }
            if (!query.Step()) {
                return query.failed() ? RegistryResult::kFailure : RegistryResult::kNotFound;
            }
            found.type = static_cast<RegistryType>(query.ColumnInt(0));
            found.data = query.ColumnBlob(1);
            return RegistryResult::kSuccess;
        });
    if (result == RegistryResult::kSuccess) {
        out = std::move(found);
    }
    return result;
}

RegistryResult GetDwordValue(std::u16string_view keyPath, std::u16string_view name, std::uint32_t& out) {
    RegistryValue value;
    const RegistryResult result = GetValue(keyPath, name, value);
    if (result != RegistryResult::kSuccess) {
        return result;
    }
    if (value.type != RegistryType::kDword || value.data.size() != 4) {
        return RegistryResult::kWrongType;
    }
    out = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (std::uint32_t{value.data[3]} << 24);
    return RegistryResult::kSuccess;
}

RegistryResult GetStringValue(std::u16string_view keyPath, std::u16string_view name, std::u16string& out) {
    RegistryValue value;
    const RegistryResult result = GetValue(keyPath, name, value);
    if (result != RegistryResult::kSuccess) {
        return result;
    }
    if (value.type != RegistryType::kSz) {
        return RegistryResult::kWrongType;
    }
    out = BytesToUtf16(value.data);
    return RegistryResult::kSuccess;
}

RegistryResult GetBinaryValue(std::u16string_view keyPath, std::u16string_view name, std::vector<std::uint8_t>& out) {
    RegistryValue value;
    const RegistryResult result = GetValue(keyPath, name, value);
    if (result != RegistryResult::kSuccess) {
        return result;
    }
    if (value.type != RegistryType::kBinary) {
        return RegistryResult::kWrongType;
    }
    out = std::move(value.data);
    return RegistryResult::kSuccess;
}

RegistryResult QueryValueInfo(std::u16string_view keyPath, std::u16string_view name, RegistryValueInfo& out) {
    RegistryValueInfo found;
    const RegistryResult result =
        WithKey(keyPath, Access::kRead, MissingKey::kFail, [&](SqliteDatabase& db, std::int64_t key) {
            SqliteStatement query(db, "SELECT type, length(data) FROM vals WHERE key = ?1 AND fold = ?2");
            if (!query.Bind(1, key) || !query.Bind(2, FoldedNameBytes(name))) {
                return RegistryResult::kFailure;
            }
            if (!query.Step()) {
                return query.failed() ? RegistryResult::kFailure : RegistryResult::kNotFound;
            }
            found.type = static_cast<RegistryType>(query.ColumnInt(0));
            found.size = static_cast<std::uint32_t>(query.ColumnInt(1));
            return RegistryResult::kSuccess;
        });
    if (result == RegistryResult::kSuccess) {
        out = found;
    }
    return result;
}

RegistryResult DeleteValue(std::u16string_view keyPath, std::u16string_view name) {
    return WithKey(keyPath, Access::kWrite, MissingKey::kFail, [&](SqliteDatabase& db, std::int64_t key) {
        SqliteStatement remove(db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2 RETURNING 1");
        if (!remove.Bind(1, key) || !remove.Bind(2, FoldedNameBytes(name))) {
            return RegistryResult::kFailure;
        }
        const bool removed = remove.Step();
        if (removed) {
            // Runs the statement to its end; failed() tells an error apart.
            (void)remove.Step();
        }
        if (remove.failed()) {
            return RegistryResult::kFailure;
        }
        return removed ? RegistryResult::kSuccess : RegistryResult::kNotFound;
    });
}

RegistryResult ListSubkeys(std::u16string_view keyPath, std::vector<std::u16string>& names) {
    return ListNames(keyPath, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold", names);
}

RegistryResult ListValues(std::u16string_view keyPath, std::vector<std::u16string>& names) {
    return ListNames(keyPath, "SELECT name FROM vals WHERE key = ?1 ORDER BY fold", names);
}

} // namespace kestrum::platform

#include "platform/registry.h"

#include "platform/fault_injection.h"
#include "platform/folders.h"
#include "platform/in_memory_hive.h"
#include "platform/registry_names.h"
#include "platform/sqlite_db.h"
#include "platform/text.h"

#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kestrum::platform {

namespace {

// Long enough for another process's transaction of a few rows, short enough that a stuck one is reported.
constexpr int kBusyTimeoutMs = 10000;
constexpr std::int64_t kRootKeyId = 1;
constexpr int kSchemaVersion = 1;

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

// WAL lets readers go on while another process writes; the mode stays with the file once set. Switching
// needs the file to itself, so a process that opens a new hive beside another one tries again for a while.
bool UseWriteAheadLog(const SqliteDatabase& db) {
    constexpr int kPauseMs = 10;
    for (int waited = 0; waited <= kBusyTimeoutMs; waited += kPauseMs) {
        SqliteStatement mode(db, "PRAGMA journal_mode=WAL");
        if (mode.Step()) {
            const auto name = mode.ColumnBlob(0);
            if (std::string(name.begin(), name.end()) == "wal") {
                return true;
            }
        } else if (!mode.busy()) {
            return false;
        }
        usleep(kPauseMs * 1000);
    }
    return false;
}

bool OpenHive(SqliteDatabase& db) {
    const std::string path = ToUtf8(RegistryHivePath());
    if (!PrepareHiveFile(path) || !db.Open(path, kBusyTimeoutMs)) {
        return false;
    }
    // In WAL mode NORMAL keeps the file sound through a crash and may lose only the last writes to a power
    // loss, as the Windows registry's lazy flush does; FULL would sync the disk at every value written.
    return UseWriteAheadLog(db) && db.Exec("PRAGMA synchronous=NORMAL") && detail::EnsureHiveSchema(db);
}

// Set by the test seam's InMemoryHive only; a program's calls always open the hive file.
thread_local SqliteDatabase* heldHive = nullptr;

enum class Access { kRead, kWrite };

// Runs body(db) inside one transaction of its own; the changes stay only when body gives kSuccess.
template <typename Body> RegistryResult InTransaction(Access access, Body&& body) {
    SqliteDatabase opened;
    if (heldHive == nullptr && !OpenHive(opened)) {
        return RegistryResult::kFailure;
    }
    SqliteDatabase& db = heldHive != nullptr ? *heldHive : opened;
    if (!db.Exec(access == Access::kWrite ? "BEGIN IMMEDIATE" : "BEGIN")) {
        return RegistryResult::kFailure;
    }
    const RegistryResult result = std::forward<Body>(body)(db);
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
    return FromUtf8(HiveFolderUtf8() + "/registry.sqlite3");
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

/*
 * Wraps one SQLite connection whose prepared statements are cached by SQL text and lent to one
 * SqliteStatement at a time. A SqliteStatement takes its statement from TakeStatement when built
 * and hands it back through ReturnStatement when destroyed; a kept statement is reset and unbound
 * for reuse, and any other is finalized. Each prepare and step result passes through NoteResult,
 * which latches damaged_ once SQLite reports a corrupt file or one that is no database. Close
 * finalizes the kept statements, closes the connection and clears damaged_, so the object can open
 * again.
 */
#include "platform/sqlite_db.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

namespace kestrum::platform {

SqliteDatabase::~SqliteDatabase() {
    Close();
}

void SqliteDatabase::Close() {
    // Kept statements are finalized first; otherwise sqlite3_close_v2 would leave the connection
    // open until they were.
    for (const auto& [text, kept] : kept_) {
        sqlite3_finalize(kept.stmt);
    }
    kept_.clear();
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    // A connection opened later starts unmarked.
    damaged_ = false;
}

bool SqliteDatabase::OpenName(const char* name, int flags) {
    if (sqlite3_open_v2(name, &db_, flags, nullptr) != SQLITE_OK) {
        return false;
    }
    // Extended codes are turned on, so NoteResult and busy() mask with 0xFF; SQLITE_BUSY_SNAPSHOT
    // (517) masks to SQLITE_BUSY (5).
    sqlite3_extended_result_codes(db_, 1);
    return true;
}

bool SqliteDatabase::Open(const std::string& utf8Path, int busyTimeoutMs) {
    // Without SQLITE_OPEN_CREATE a missing file fails, and NOFOLLOW refuses a path that is a
    // symbolic link.
    return OpenName(utf8Path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW) &&
           sqlite3_busy_timeout(db_, busyTimeoutMs) == SQLITE_OK;
}

bool SqliteDatabase::OpenImmutable(const std::string& utf8Path) {
    // The path goes into a URI: every byte but the plain ones is escaped.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : utf8Path) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // Each other byte becomes %XX; byte 0xC3 gives c >> 4 = 12 ('C') and c & 0xF = 3, so
            // "%C3". A '?' or '#' is escaped too, so it cannot start the query or fragment.
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    uri += "?immutable=1";
    return OpenName(uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW);
}

bool SqliteDatabase::OpenInMemory() {
    return OpenName(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool SqliteDatabase::Exec(const char* sql) {
    // A script of several statements runs once, at a hive's making; only single ones are kept.
    if (std::strchr(sql, ';') != nullptr) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        NoteResult(rc);
        return rc == SQLITE_OK;
    }
    SqliteStatement statement(*this, sql);
    // Rows are stepped past and dropped; only the end or an error counts.
    while (statement.Step()) {
    }
    return !statement.failed();
}

sqlite3_stmt* SqliteDatabase::TakeStatement(const char* sql, int& resultCode) const {
    resultCode = SQLITE_OK;
    // The transparent TextHash and equal_to<> let a string_view find the key without building a
    // std::string.
    const auto found = kept_.find(std::string_view(sql));
    // While the kept statement is lent out, a nested use of the same text gets a fresh one.
    if (found != kept_.end() && !found->second.inUse) {
        found->second.inUse = true;
        return found->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    resultCode = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    NoteResult(resultCode);
    if (resultCode != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // The key is the statement's own copy of its text, so ReturnStatement can find it again from
    // the statement alone.
    if (found == kept_.end()) {
        kept_.emplace(sqlite3_sql(stmt), KeptStatement{stmt, true});
    }
    return stmt;
}

void SqliteDatabase::NoteResult(int resultCode) const {
    const int primary = resultCode & 0xFF;
    damaged_ = damaged_ || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void SqliteDatabase::ReturnStatement(sqlite3_stmt* stmt) const {
    const auto found = kept_.find(std::string_view(sqlite3_sql(stmt)));
    // A statement whose text is kept under another pointer was the extra copy and is finalized.
    if (found == kept_.end() || found->second.stmt != stmt) {
        sqlite3_finalize(stmt);
        return;
    }
    // Reset ends the statement's read of the database, so a kept statement holds no transaction open.
    sqlite3_reset(stmt);
    // Bindings are cleared so the next user cannot step with old parameter values.
    sqlite3_clear_bindings(stmt);
    found->second.inUse = false;
}

SqliteStatement::SqliteStatement(const SqliteDatabase& db, const char* sql)
    : db_(db), stmt_(db.TakeStatement(sql, resultCode_)), failed_(stmt_ == nullptr) {}

SqliteStatement::~SqliteStatement() {
    if (stmt_ != nullptr) {
        db_.ReturnStatement(stmt_);
    }
}

bool SqliteStatement::Bind(int index, std::int64_t value) {
    return stmt_ != nullptr && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool SqliteStatement::Bind(int index, std::span<const std::uint8_t> bytes) {
    if (stmt_ == nullptr) {
        return false;
    }
    // An empty span's data() may be null, and a null blob pointer would bind NULL, so a
    // zero-length blob is bound. SQLITE_TRANSIENT copies the bytes, so the span need not outlive
    // the call.
    const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return rc == SQLITE_OK;
}

bool SqliteStatement::Step() {
    if (stmt_ == nullptr) {
        failed_ = true;
        return false;
    }
    resultCode_ = sqlite3_step(stmt_);
    db_.NoteResult(resultCode_);
    if (resultCode_ == SQLITE_ROW) {
        return true;
    }
    // SQLITE_DONE is a normal end; any other code is a failure.
    failed_ = resultCode_ != SQLITE_DONE;
    return false;
}

bool SqliteStatement::busy() const {
    const int primary = resultCode_ & 0xFF;
    return failed_ && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

std::int64_t SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::vector<std::uint8_t> SqliteStatement::ColumnBlob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // A NULL column gives a null pointer and an empty blob gives size 0; both give an empty
    // vector.
    return data == nullptr || size <= 0 ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + size);
}

bool SqliteStatement::ColumnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

} // namespace kestrum::platform

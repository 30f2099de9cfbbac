#include "platform/sqlite_db.h"

#include <sqlite3.h>

namespace kestrum::platform {

SqliteDatabase::~SqliteDatabase() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
    }
}

bool SqliteDatabase::OpenName(const char* name, int flags) {
    if (sqlite3_open_v2(name, &db_, flags, nullptr) != SQLITE_OK) {
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    return true;
}

bool SqliteDatabase::Open(const std::string& utf8Path, int busyTimeoutMs) {
    return OpenName(utf8Path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW) &&
           sqlite3_busy_timeout(db_, busyTimeoutMs) == SQLITE_OK;
}

bool SqliteDatabase::OpenInMemory() {
    return OpenName(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool SqliteDatabase::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteStatement::SqliteStatement(const SqliteDatabase& db, const char* sql) {
    resultCode_ = sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr);
    if (resultCode_ != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        failed_ = true;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

bool SqliteStatement::Bind(int index, std::int64_t value) {
    return stmt_ != nullptr && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool SqliteStatement::Bind(int index, std::span<const std::uint8_t> bytes) {
    if (stmt_ == nullptr) {
        return false;
    }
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
    if (resultCode_ == SQLITE_ROW) {
        return true;
    }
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
    return data == nullptr || size <= 0 ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + size);
}

bool SqliteStatement::ColumnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

} // namespace kestrum::platform

// Small owners of a SQLite connection and its statements, for the registry hive.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrum::platform {

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens an existing file read-write; waits up to busyTimeoutMs for locks of other connections.
    [[nodiscard]] bool Open(const std::string& utf8Path, int busyTimeoutMs);
    // A private database in memory that ends with the connection.
    [[nodiscard]] bool OpenInMemory();
    [[nodiscard]] bool Exec(const char* sql);
    sqlite3* handle() const { return db_; }

private:
    bool OpenName(const char* name, int flags);

    sqlite3* db_ = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(const SqliteDatabase& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool prepared() const { return stmt_ != nullptr; }
    // Index from 1, as SQLite counts parameters.
    [[nodiscard]] bool Bind(int index, std::int64_t value);
    // An empty span binds a zero-length blob, never NULL.
    [[nodiscard]] bool Bind(int index, std::span<const std::uint8_t> bytes);
    // True with a row, false at the end; failed() tells an error from the end.
    [[nodiscard]] bool Step();
    bool failed() const { return failed_; }
    // The failure was another connection's lock, which may go away.
    bool busy() const;

    std::int64_t ColumnInt(int column) const;
    std::vector<std::uint8_t> ColumnBlob(int column) const;
    bool ColumnIsNull(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    int resultCode_ = 0;
};

} // namespace kestrum::platform

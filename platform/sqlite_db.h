// Small owners of a SQLite connection and its statements, for the registry hive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // Opens an existing file read-write, or read-only where it cannot be written (a read-only file
    // system); waits up to busyTimeoutMs for locks of other connections.
    [[nodiscard]] bool Open(const std::string& utf8Path, int busyTimeoutMs);
    // Opens an existing file read-only as a file nobody changes: no lock, no journal, no shared memory.
    [[nodiscard]] bool OpenImmutable(const std::string& utf8Path);
    // A private database in memory that ends with the connection.
    [[nodiscard]] bool OpenInMemory();
    // Ends the connection, so that the object can open another.
    void Close();
    // Runs every statement of sql to its end.
    [[nodiscard]] bool Exec(const char* sql);
    sqlite3* handle() const { return db_; }
    // A statement found the file to be no database or a damaged one.
    bool damaged() const { return damaged_; }

private:
    friend class SqliteStatement;

    bool OpenName(const char* name, int flags);
    // This text's kept statement when it is free, else a newly prepared one; nullptr on error.
    sqlite3_stmt* TakeStatement(const char* sql, int& resultCode) const;
    // Frees the kept statement for its next use; any other is finalized.
    void ReturnStatement(sqlite3_stmt* stmt) const;

    struct KeptStatement {
        sqlite3_stmt* stmt;
        bool inUse;
    };
    // Finds a text without copying it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    void NoteResult(int resultCode) const;

    sqlite3* db_ = nullptr;
    mutable bool damaged_ = false;
    // Preparing costs far more than running the registry's small statements, and a registry call runs
    // the same few texts again and again. One statement is kept per text; a text used twice at once
    // gets a second statement that is not kept.
    mutable std::unordered_map<std::string, KeptStatement, TextHash, std::equal_to<>> kept_;
};

// One use of a statement of the connection's, which takes it back (reset, bindings cleared) at the end.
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
    const SqliteDatabase& db_;
    // Before stmt_, which the constructor takes with the code of its preparing.
    int resultCode_ = 0;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

} // namespace kestrum::platform

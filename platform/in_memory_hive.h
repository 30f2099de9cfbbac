// Test seam: a private registry hive in memory. While an InMemoryHive lives, the registry calls of the
// thread that made it run their transactions on its one connection, opened once with the hive's schema,
// and never open the user's hive file. Implemented in kestrum_platform_test_seam, which only tests and
// the fuzz targets link.
#pragma once

#include <memory>

#include "platform/sqlite_db.h"

namespace kestrum::platform {

class InMemoryHive {
public:
    InMemoryHive();
    ~InMemoryHive();
    InMemoryHive(const InMemoryHive&) = delete;
    InMemoryHive& operator=(const InMemoryHive&) = delete;

    // False when the database or its schema could not be made; the calls then open the hive file as ever.
    bool opened() const { return opened_; }
    // For storing rows that no registry call would write, as a damaged or foreign hive holds them.
    const SqliteDatabase& connection() const { return *db_; }

private:
    std::unique_ptr<SqliteDatabase> db_;
    bool opened_ = false;
};

namespace detail {

// The connection that this thread's registry calls use; nullptr opens the hive file for each call.
void HoldHive(SqliteDatabase* db);
// Makes the tables of a hive that has none yet; every opened hive goes through it.
bool EnsureHiveSchema(SqliteDatabase& db);

} // namespace detail

} // namespace kestrum::platform

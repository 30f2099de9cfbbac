/*
 * Checks the SqliteStatement wrapper over SqliteDatabase. Statements with the same SQL text can be
 * alive at once and step apart. A new statement does not inherit an earlier one's bindings. A
 * statement dropped before its last row releases its read lock so another connection can write.
 * Failed prepares and execs are reported and leave the connection usable.
 */
#include "platform/sqlite_db.h"
#include "tests/support/fresh_user.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

using SqliteStatementTest = test::FreshUserTest;

// Returns the first column of the first row, or -1 when Step yields no row, which is also what a
// failed prepare or step gives.
std::int64_t SelectOne(const SqliteDatabase& db, const char* sql) {
    SqliteStatement query(db, sql);
    return query.Step() ? query.ColumnInt(0) : -1;
}

TEST_F(SqliteStatementTest, AReusedStatementStartsOverWithoutTheOldBindings) {
    SqliteDatabase db;
    ASSERT_TRUE(db.OpenInMemory());
    // An unbound ?1 is NULL, so coalesce gives -7; with 42 bound it gives 42.
    constexpr const char* kSql = "SELECT coalesce(?1, -7)";
    {
        SqliteStatement first(db, kSql);
        ASSERT_TRUE(first.Bind(1, std::int64_t{42}));
        ASSERT_TRUE(first.Step());
        EXPECT_EQ(first.ColumnInt(0), 42);
    }
    // A later statement with the same text sees ?1 unbound again: -7, not 42.
    EXPECT_EQ(SelectOne(db, kSql), -7);
}

TEST_F(SqliteStatementTest, TwoAliveWithOneTextRunApart) {
    SqliteDatabase db;
    ASSERT_TRUE(db.OpenInMemory());
    ASSERT_TRUE(db.Exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (1), (2);"));
    constexpr const char* kSql = "SELECT v FROM t ORDER BY v";
    SqliteStatement outer(db, kSql);
    std::string seen;
    while (outer.Step()) {
        SqliteStatement inner(db, kSql);
        while (inner.Step()) {
            // Each entry is the outer value followed by the inner one, so the nested loops give 11
            // 12 21 22.
            seen += std::to_string(outer.ColumnInt(0)) + std::to_string(inner.ColumnInt(0)) + " ";
        }
        ASSERT_FALSE(inner.failed());
    }
    EXPECT_FALSE(outer.failed());
    EXPECT_EQ(seen, "11 12 21 22 ");
}

// A statement given back halfway through its rows must not keep its read lock, or no other process
// could write the hive while this one lives.
TEST_F(SqliteStatementTest, AStatementGivenBackMidwayLetsOtherConnectionsWrite) {
    const std::string path = (user.home() / "db.sqlite3").string();
    // An empty file is made first so that both connections open the same existing path.
    std::ofstream(path).flush();
    SqliteDatabase reader;
    SqliteDatabase writer;
    ASSERT_TRUE(reader.Open(path, 0));
    ASSERT_TRUE(writer.Open(path, 0));
    ASSERT_TRUE(reader.Exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (1), (2);"));
    {
        SqliteStatement query(reader, "SELECT v FROM t");
        ASSERT_TRUE(query.Step());
    }
    EXPECT_TRUE(writer.Exec("INSERT INTO t VALUES (3)"));
    // The reader sees the writer's row: 2 + 1 = 3.
    EXPECT_EQ(SelectOne(reader, "SELECT count(*) FROM t"), 3);
}

TEST_F(SqliteStatementTest, FailuresAreReportedAndLeaveTheConnectionUsable) {
    SqliteDatabase db;
    ASSERT_TRUE(db.OpenInMemory());
    SqliteStatement broken(db, "SELEKT 1");
    EXPECT_FALSE(broken.prepared());
    EXPECT_FALSE(broken.Step());
    EXPECT_TRUE(broken.failed());
    // The failed COMMIT is repeated to show that the first failure left no state behind, and BEGIN
    // then COMMIT still succeed.
    EXPECT_FALSE(db.Exec("COMMIT")); // no transaction
    EXPECT_FALSE(db.Exec("COMMIT"));
    EXPECT_TRUE(db.Exec("BEGIN"));
    EXPECT_TRUE(db.Exec("COMMIT"));
    EXPECT_EQ(SelectOne(db, "SELECT 5"), 5);
}

} // namespace
} // namespace kestrum::platform

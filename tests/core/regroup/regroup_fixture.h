// A fresh user with two groups, locked items made by the lock engine, and the checks that a change
// of group leaves nothing behind, for the change-of-group tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "core/cipher/cipher_context.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_job_state.h"
#include "core/format/locked_file.h"
#include "core/format/whitening.h"
#include "core/groups/group_table.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "tests/core/engine/test_files.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/support/fake_progress_host.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::test {

namespace fs = std::filesystem;

inline const std::string kIdA = IdFor(1);
inline const std::string kIdB = IdFor(2);

inline bool Opens(const fs::path& locked, const std::string& id) {
    CipherContext context;
    return TestKeyOnFile(context, U(locked), id.c_str()) == kTestKeyOnFileOpens;
}

inline HeaderTimes TimesOf(const fs::path& locked, std::uint32_t& attributes) {
    HeaderTimes times;
    platform::File file;
    EXPECT_EQ(file.Open(U(locked), "rb"), platform::FileResult::Ok);
    EXPECT_EQ(ReadHeaderTimes(times, attributes, std::move(file)), kReadHeaderTimesDone);
    return times;
}

class RegroupTest : public kestrum::test::FreshUserTest {
protected:
    void SetUp() override {
        platform::DisarmAllFaults();
        ResetLockJobState();
        ResetChangeJobState();
        ClearGroupTable();
        ASSERT_EQ(AddGroup(MakeRecord(kIdA, "A"), 0), kGroupAppended);
        ASSERT_EQ(AddGroup(MakeRecord(kIdB, "B"), 0), kGroupAppended);
        docs = user.home() / "docs";
        fs::create_directories(docs);
        scratch = user.root() / "scratch";
        fs::create_directories(scratch);
    }
    void TearDown() override {
        platform::DisarmAllFaults();
        ClearGroupTable();
        ResetLockJobState();
        ResetChangeJobState();
    }

    fs::path data() const { return user.dataHome() / "Kestrum"; }

    // Locks docs/<name> (a file of `content`, or a folder when content is empty and folder set)
    // with group A beside itself; the plain source is gone afterwards.
    fs::path LockFile(const std::string& name, const std::string& content, const std::string& id = kIdA) {
        const fs::path source = docs / name;
        WriteFile(source, content);
        ::utimbuf times{1'600'000'000, 1'500'000'000};
        ::utime(source.c_str(), &times);
        kestrum::test::FakeEngineUi lockUi;
        kestrum::test::FakeProgressHost lockHost;
        EXPECT_EQ(LockItem(lockUi, lockHost, U(source), id, 1), kLockItemDone);
        return docs / LockedName(name);
    }
    fs::path LockFolder(const std::string& name) {
        const fs::path source = docs / name;
        WriteFile(source / "a.txt", Content(5000, 'a'));
        WriteFile(source / "sub/b.bin", Content(70000, 'b'));
        kestrum::test::FakeEngineUi lockUi;
        kestrum::test::FakeProgressHost lockHost;
        EXPECT_EQ(LockItem(lockUi, lockHost, U(source), kIdA, 1), kLockItemDone);
        return docs / (name + ".kvc");
    }
    // report.txt -> report_txt.kvt, as the lock names a file beside itself.
    static std::string LockedName(const std::string& name) {
        const fs::path p(name);
        return p.stem().string() + "_" + p.extension().string().substr(1) + ".kvt";
    }

    // The plain bytes of a locked item (a locked folder: its ZIP archive), by the format routines.
    std::string PlainOf(const fs::path& lockedPath, const std::string& id) {
        CipherContext context;
        const fs::path work = scratch / "work";
        const fs::path plain = scratch / "plain";
        EXPECT_EQ(DecryptFile(context, U(lockedPath), U(work), id.c_str(), true), kDecryptFileDone);
        platform::File input;
        EXPECT_EQ(input.Open(U(work), "rb"), platform::FileResult::Ok);
        EXPECT_EQ(UnWhiten(context, U(plain), HeaderTimes{}, 0, std::move(input)), kUnWhitenDone);
        std::string bytes = ReadFile(plain);
        fs::remove(work);
        fs::remove(plain);
        return bytes;
    }

    int Change(const fs::path& item, const std::string& newId) {
        SetChangeGroupPath(U(item));
        SetChangeGroupId(newId);
        return ChangeGroupOfFile(ui, host);
    }

    // Nothing of the change is left: no work, archive or plain copy, no safety copy beside the item.
    void ExpectNoLeftovers(const std::vector<std::string>& docsNames) const {
        EXPECT_TRUE(Names(data() / "Work").empty());
        EXPECT_TRUE(Names(data() / "Zip").empty());
        EXPECT_FALSE(fs::exists(data() / "ChGp"));
        std::vector<std::string> names = Names(docs);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, docsNames);
    }

    kestrum::test::FakeEngineUi ui;
    kestrum::test::FakeProgressHost host;
    fs::path docs;
    fs::path scratch;
};

} // namespace kestrum::core::test

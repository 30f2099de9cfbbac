// What a power cut right after a lock or an unlock reports success can still take: every name the
// user sees is flushed before it is renamed in, its folder after the rename and after the source's
// delete; and a flush that fails fails the operation with its message, the source kept.
#include "core/engine/lock_worker.h"
#include "core/format/whitening.h"
#include "engine_fixture.h"
#include "tests/support/sync_recorder.h"

namespace kestrum::core::test {
namespace {

using kestrum::test::SyncEvent;
using kestrum::test::SyncRecorder;

class FlushTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The recorder sees the names the kernel gives, links resolved.
        docs = fs::canonical(docs);
    }
    fs::path MakeSource(bool folder) {
        const fs::path source = folder ? docs / "tree" : docs / "report.txt";
        WriteFile(folder ? source / "sub" / "a.txt" : source, Content(5000, 'a'));
        return source;
    }
};

// The source's delete is followed by a flush of its folder. A folder goes under a hidden name.
void ExpectDeletedDurably(const SyncRecorder& recorder, const fs::path& source) {
    const std::vector<SyncEvent> events = recorder.events();
    int deleted = -1;
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        const fs::path path = events[static_cast<std::size_t>(i)].path;
        if (events[static_cast<std::size_t>(i)].kind == SyncEvent::Delete &&
            path.parent_path() == source.parent_path() &&
            (path == source || path.filename().string().starts_with(".KSD"))) {
            deleted = i;
        }
    }
    ASSERT_GE(deleted, 0) << source;
    EXPECT_GT(recorder.Find(SyncEvent::Flush, source.parent_path().string(), deleted), deleted) << source;
}

// A locked folder's archive is deleted before the file system is flushed, so that the flush does not
// write the archive's pages too.
void ExpectArchiveGoneBeforeTheFlush(const SyncRecorder& recorder, const fs::path& source) {
    const std::vector<SyncEvent> events = recorder.events();
    int deleted = -1;
    int flushed = -1;
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        const SyncEvent& event = events[static_cast<std::size_t>(i)];
        const fs::path path = event.path;
        if (deleted < 0 && event.kind == SyncEvent::Delete && path.extension() == ".zip") {
            deleted = i;
        }
        if (flushed < 0 && event.kind == SyncEvent::Flush && path.parent_path() == source.parent_path() &&
            path.filename().string().starts_with(".KSU")) {
            flushed = i;
        }
    }
    ASSERT_GE(flushed, 0) << source;
    EXPECT_GE(deleted, 0) << source;
    EXPECT_LT(deleted, flushed) << source;
}

TEST_F(FlushTest, LockAndUnlockFlushEveryNameBeforeTheyReport) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        const fs::path source = MakeSource(folder);
        const fs::path locked = folder ? docs / "tree.kvc" : docs / "report_txt.kvt";
        {
            const SyncRecorder recorder;
            ASSERT_EQ(Lock(source), 0);
            recorder.ExpectPlacedDurably(locked.string(), true);
            ExpectDeletedDurably(recorder, source);
        }
        {
            const SyncRecorder recorder;
            ASSERT_EQ(Unlock(locked), 0);
            recorder.ExpectPlacedDurably(source.string(), !folder);
            ExpectDeletedDurably(recorder, locked);
            if (folder) {
                ExpectArchiveGoneBeforeTheFlush(recorder, source);
            }
        }
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

TEST_F(FlushTest, AFolderFlushThatFailsFailsTheStepItFollows) {
    enum class Step { Lock, Unlock };
    enum class After { Placement, SourceDelete };
    struct Case {
        const char* name;
        Step step;
        bool folder;
        After after;
        int result;
        int message;
    };
    const Case cases[] = {
        {"file lock, placed", Step::Lock, false, After::Placement, kLockNotPlaced, 168},
        {"folder lock, placed", Step::Lock, true, After::Placement, kLockNotPlaced, 168},
        {"file lock, source deleted", Step::Lock, false, After::SourceDelete, kLockItemSourceNotDeleted, 277},
        {"folder lock, source deleted", Step::Lock, true, After::SourceDelete, kLockItemSourceNotDeleted, 277},
        {"file unlock, placed", Step::Unlock, false, After::Placement, kUnWhitenOutputNotCreated, 177},
        {"file unlock, locked file deleted", Step::Unlock, false, After::SourceDelete, kUnlockItemLockedNotDeleted,
         278},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs);
        fs::create_directories(docs);
        fs::path source = MakeSource(c.folder);
        fs::path target = c.folder ? docs / "tree.kvc" : docs / "report_txt.kvt";
        if (c.step == Step::Unlock) {
            ASSERT_EQ(Lock(source), 0);
            std::swap(source, target);
        }
        // A folder's delete is past once its hidden name is gone too.
        const auto hiddenRemoval = [&] {
            for (const auto& entry : fs::directory_iterator(docs)) {
                if (entry.path().filename().string().starts_with(".KSD")) {
                    return true;
                }
            }
            return false;
        };
        const auto reached = [&] {
            return c.after == After::Placement ? fs::exists(target)
                                               : fs::exists(target) && !fs::exists(source) && !hiddenRemoval();
        };
        const std::size_t shown = ui.MessageIds().size();
        int result;
        {
            StepAction failing([&](platform::FaultPoint point) {
                if (point == platform::FaultPoint::Sync && reached()) {
                    platform::ArmFault(platform::FaultPoint::Sync, 0);
                }
            });
            result = c.step == Step::Lock ? Lock(source) : Unlock(source);
            platform::DisarmAllFaults();
        }
        EXPECT_EQ(result, c.result);
        if (c.step == Step::Lock) {
            ShowLockResult(ui);
        } else {
            ShowUnlockResult(ui);
        }
        const std::vector<int> messages = ui.MessageIds();
        EXPECT_EQ(std::vector<int>(messages.begin() + static_cast<std::ptrdiff_t>(shown), messages.end()),
                  std::vector<int>{c.message});
        // A source whose delete may not hold is gone from its name now; any other stays.
        EXPECT_EQ(fs::exists(source), c.after == After::Placement);
        // A folder's delete stays journalled until a flush has seen it through, at the next start here.
        EXPECT_EQ(WorkFoldersEmpty(), !(c.folder && c.after == After::SourceDelete));
        RecoverInterruptedJobs();
        EXPECT_TRUE(WorkFoldersEmpty());
        EXPECT_EQ(fs::exists(source), c.after == After::Placement);
    }
}

} // namespace
} // namespace kestrum::core::test

// A whole temporary view without a window or a real viewer: start, saves written back or refused,
// the end, and what is left on disk.
#include <algorithm>

#include <gtest/gtest.h>

#include <ctime>
#include <utility>

#include "core/engine/recovered_copies.h"
#include "core/engine/temp_view_decrypt.h"
#include "core/tempview/temp_view_session.h"
#include "core/tempview/view_leftovers.h"
#include "platform/clock.h"
#include "tests/core/engine/engine_fixture.h"
#include "tests/core/tempview/scripted_desktop.h"

namespace kestrum::core::test {
namespace {

// Runs the write-backs right on the watch thread; the window's host does it on the UI thread.
class DirectHost : public WatchHost {
public:
    explicit DirectHost(TempViewSession& session) : session_(session) {}
    void ShowHeldNote() override { ++heldNotes; }
    void ShowHandOffNote() override { ++handOffNotes; }
    // Hands the watch's request straight to the session and records each outcome in order.
    WriteBackOutcome WriteBack() override {
        const WriteBackOutcome outcome = session_.WriteBack();
        outcomes.push_back(outcome);
        return outcome;
    }
    // Atomic because the watch thread increments them while the test reads them.
    std::atomic<int> heldNotes{0};
    std::atomic<int> handOffNotes{0};
    std::vector<WriteBackOutcome> outcomes; // read by the test only while the watch is idle

private:
    TempViewSession& session_;
};

// Base last-write time; each save adds its running count, so every save's time is later than the
// one before.
constexpr std::time_t kSaved = 2000000000;

class SessionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Messages go either to the fixture's ui or to owned, and the tests check which one got
        // each message.
        session = std::make_unique<TempViewSession>(ui, owned, desktop);
        host = std::make_unique<DirectHost>(*session);
    }
    void TearDown() override {
        // The session goes first. Destroying it is expected to remove the view folder even while
        // watching, as DestroyedWhileWatchingStillRemovesTheCopy checks.
        session.reset();
        host.reset();
        EngineTest::TearDown();
    }

    // The copy keeps the original file's name inside the TempView folder.
    fs::path View() const { return data() / "TempView"; }
    fs::path Copy() const { return View() / "report.txt"; }
    fs::path Locked() { return LockedFile("report.txt", "original text", "report_txt.kvt"); }

    // Start must report kTempViewStarted before StartWatch. StartWatch takes the host that will
    // get write-back requests and notes.
    void StartWatching(const fs::path& locked) {
        ASSERT_EQ(session->Start(U(locked)), kTempViewStarted);
        ASSERT_TRUE(session->StartWatch(*host));
    }
    // The viewer saves the copy; each save gets its own last-write time.
    void Save(const std::string& content) {
        WriteFile(Copy(), content);
        ++saves;
        // Explicit times keep two quick saves from sharing a last-write time, which would make the
        // later save look already written back.
        SetTimes(Copy(), kSaved + saves, kSaved + saves);
        // Reports the save as the real watch would, with FolderChanged.
        Feed({WatchEvent::FolderChanged});
    }
    void Feed(std::initializer_list<WatchEvent> events) {
        for (const WatchEvent event : events) {
            desktop.events->Push(event);
        }
        // Returns once the watch waits again with nothing queued, or once it has stopped running.
        // After its guard time it returns false and the test fails.
        ASSERT_TRUE(desktop.events->WaitIdle([&] { return !session->watchRunning(); }));
    }
    void EndView() {
        // Stop makes the scripted Next return Stopped, and the join waits until the watch thread
        // has finished.
        session->StopWatch();
        session->JoinWatch();
    }
    // A view ended by a quit with an edit the read-only locked file refused: nobody can be asked
    // where to keep the copy.
    void EndWithARefusedEdit() {
        const fs::path locked = Locked();
        // A read-only locked file makes every write-back of the saved edit fail.
        SetReadOnly(locked, true);
        StartWatching(locked);
        Save("refused edit");
        // The quiet second makes the watch try the write-back, which is refused.
        Feed({WatchEvent::QuietSecond});
        EndView();
        // True means edits remain that were never written back.
        EXPECT_TRUE(session->FinishWriteBack());
    }
    void ExpectKeptInRecovered(const std::string& content) {
        // Exactly one copy is expected in Recovered that has not yet been announced.
        const std::vector<std::u16string> kept = TakeUnannouncedCopies();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadFile(fs::path(platform::ToUtf8(kept[0]))), content);
    }
    // What the locked file opens to now.
    std::string LockedContent(const fs::path& locked) {
        // A separate UI keeps any message from this check out of the ones the tests count.
        kestrum::test::FakeEngineUi quiet;
        CAesDec engine;
        // Decrypts into the view folder, reads the text, then removes the folder and wipes the
        // shared key so the check leaves nothing behind.
        if (DecryptForTempView(quiet, engine, U(locked)) != 0) {
            return "<not decrypted>";
        }
        const std::string content = ReadFile(fs::path(platform::ToUtf8(engine.temporaryFile)));
        fs::remove_all(View());
        WipeKeyText(TheLockJobState().unlockKey);
        return content;
    }

    ScriptedDesktop desktop;
    kestrum::test::FakeEngineUi owned;
    std::unique_ptr<TempViewSession> session;
    std::unique_ptr<DirectHost> host;
    // Numbers the saves for their last-write times.
    int saves = 0;
};

TEST_F(SessionTest, NoAssociatedProgram) {
    const fs::path locked = Locked();
    desktop.associated = false;
    // The desktop is still asked to open the copy, but reports no association. The warning goes to
    // owned, and the copy, its folder and the shared key are all expected gone.
    EXPECT_EQ(session->Start(U(locked)), kTempViewNoViewer);
    EXPECT_EQ(owned.MessageIds(), std::vector<int>{kStringNoViewer});
    EXPECT_EQ(owned.calls()[0].flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(desktop.opened, U(Copy()));
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_TRUE(IsKeyTextEmpty(TheLockJobState().unlockKey));
}

TEST_F(SessionTest, RefusalsAreReportedAndLeaveNoFolder) {
    WriteFile(docs / "Photos" / "p.txt", "x");
    // Locks a folder into Photos.kvc, which is expected to be refused as a temporary view. The
    // broken .kvt is refused too, each with its own message on the fixture's ui. The locked folder
    // must not be unpacked.
    ASSERT_EQ(Lock(docs / "Photos"), 0);
    WriteFile(docs / "broken.kvt", "not locked");
    EXPECT_EQ(session->Start(U(docs / "Photos.kvc")), kTempViewNotOpened);
    EXPECT_EQ(session->Start(U(docs / "broken.kvt")), kTempViewNotOpened);
    EXPECT_EQ(ui.MessageIds(), (std::vector<int>{170, 224}));
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_FALSE(fs::exists(docs / "Photos"));
}

TEST_F(SessionTest, LeftoversOfAnEarlierViewGoAndTheFolderIsPrivate) {
    const fs::path locked = Locked();
    WriteFile(View() / "stale" / "old.txt", "plain leftovers");
    WriteFile(View() / "report.txt", "old copy");
    // Start is expected to remove the stale subfolder and to narrow these loose permissions to
    // owner-only.
    fs::permissions(View(), fs::perms::all);
    ASSERT_EQ(session->Start(U(locked)), kTempViewStarted);
    // Beside the copy only the view's journal.
    std::vector<std::string> names = Names(View());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"journal", "report.txt"}));
    EXPECT_EQ(fs::status(View()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Without a journal nothing tells whether the old copy held unsaved edits: it is kept.
    EXPECT_EQ(ReadFile(user.dataHome() / "Kestrum" / "Recovered" / "report.txt"), "old copy");
    EXPECT_EQ(ReadFile(Copy()), "original text");
    // This note is expected when the copy is not held at once; HeldAtOnceShowsTheDocumentNote gets
    // kNoteCloseDocument instead.
    EXPECT_EQ(session->note(), kNoteCloseApplication);
    // The view keeps its own copy of the key; the shared record holds none.
    EXPECT_TRUE(IsKeyTextEmpty(TheLockJobState().unlockKey));
}

TEST_F(SessionTest, EditorSavesAreWrittenBackAndTheEndRemovesTheCopy) {
    const fs::path locked = Locked();
    StartWatching(locked);
    Save("first edit");
    // The first quiet second after a save writes it back and the second only waits.
    Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    Save("second edit");
    // After ViewerEnded, one quiet second still leaves the watch running and the next one ends it.
    Feed({WatchEvent::QuietSecond, WatchEvent::ViewerEnded, WatchEvent::QuietSecond});
    EXPECT_TRUE(session->watchRunning());
    Feed({WatchEvent::QuietSecond});
    EXPECT_FALSE(session->watchRunning());
    EXPECT_EQ(host->outcomes, (std::vector<WriteBackOutcome>{WriteBackOutcome::Written, WriteBackOutcome::Written}));
    EXPECT_TRUE(ui.MessageIds().empty());
    EXPECT_TRUE(owned.MessageIds().empty());

    // The watch has already ended, so the join only collects its thread. False means nothing is
    // left unsaved.
    session->JoinWatch();
    EXPECT_FALSE(session->FinishWriteBack());
    session->Cleanup();
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "second edit");
}

TEST_F(SessionTest, ViewerThatHoldsTheFileIsWrittenBackOnlyAfterTheRelease) {
    const fs::path locked = Locked();
    StartWatching(locked);
    // Held at the first quiet second: one held note, and the scripted events record that the
    // viewer is no longer watched.
    desktop.held = true;
    Feed({WatchEvent::QuietSecond});
    EXPECT_EQ(host->heldNotes.load(), 1);
    EXPECT_TRUE(desktop.events->viewerUnwatched());
    Save("edited while held");
    // A save made while the file is held gets no write-back, so no outcome is recorded.
    Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    EXPECT_TRUE(host->outcomes.empty());
    desktop.held = false;
    // After the release, the first quiet second writes the save back and the second one waits.
    Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    EXPECT_EQ(host->outcomes, std::vector<WriteBackOutcome>{WriteBackOutcome::Written});
    EXPECT_TRUE(session->watchRunning());
    Feed({WatchEvent::QuietSecond});
    EXPECT_FALSE(session->watchRunning());
    EXPECT_EQ(LockedContent(locked), "edited while held");
}

TEST_F(SessionTest, SaveDuringAWriteBackIsWrittenBackToo) {
    const fs::path locked = Locked();
    StartWatching(locked);
    Save("first save");
    // The viewer saves again while the first save is being locked: the lock must not set the
    // copy's last-write time back, or the second save would pass for written back.
    static fs::path copy;
    // Static, because the hook lambda below captures nothing and can only reach it this way.
    copy = Copy();
    platform::SetStepHook([](platform::FaultPoint point) {
        if (point == platform::FaultPoint::Write && !copy.empty()) {
            // The exchange empties the path, so the second save is written only once, at the first
            // Write fault point of the running write-back.
            const fs::path saved = std::exchange(copy, fs::path());
            WriteFile(saved, "second save");
            // 100 ahead of the base time, later than the first save's time.
            SetTimes(saved, kSaved + 100, kSaved + 100);
        }
    });
    // The first write-back runs with the hook active. The next quiet second must write back again,
    // because the copy's time is newer than what the first write-back handled.
    Feed({WatchEvent::QuietSecond});
    platform::SetStepHook(nullptr);
    Feed({WatchEvent::QuietSecond});
    EXPECT_EQ(host->outcomes, (std::vector<WriteBackOutcome>{WriteBackOutcome::Written, WriteBackOutcome::Written}));
    EndView();
    EXPECT_FALSE(session->FinishWriteBack());
    EXPECT_EQ(LockedContent(locked), "second save");
}

TEST_F(SessionTest, ProgramInTheFolderKeepsTheViewOpen) {
    const fs::path locked = Locked();
    StartWatching(locked);
    // The viewer handed the file to a program that works in the folder and exited.
    desktop.folderInUse = true;
    // Ended viewer but folder in use: three quiet seconds are expected not to end the view.
    Feed({WatchEvent::ViewerEnded, WatchEvent::QuietSecond, WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    EXPECT_TRUE(session->watchRunning());
    Save("saved by the program it was handed to");
    Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    EXPECT_EQ(host->outcomes, std::vector<WriteBackOutcome>{WriteBackOutcome::Written});
    EXPECT_TRUE(session->watchRunning());
    desktop.folderInUse = false;
    // With the folder free, two quiet seconds end the view.
    Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    EXPECT_FALSE(session->watchRunning());
    EXPECT_EQ(LockedContent(locked), "saved by the program it was handed to");
}

TEST_F(SessionTest, EditsThatCouldNotBeWrittenBackAreKeptInRecovered) {
    EndWithARefusedEdit();
    session->Cleanup();
    EXPECT_FALSE(fs::exists(View()));
    ExpectKeptInRecovered("refused edit");
}

TEST_F(SessionTest, EditsThatCannotBeMovedToRecoveredWaitForTheNextStart) {
    EndWithARefusedEdit();
    {
        platform::ScopedFault renameFails(platform::FaultPoint::Rename, 0);
        // While renames fail, Cleanup cannot move the copy to Recovered and leaves it in the view
        // folder.
        session->Cleanup();
        EXPECT_EQ(ReadFile(Copy()), "refused edit");
        // The start's rescue cannot move it either, and leaves it too.
        RescueLeftoverView();
        EXPECT_EQ(ReadFile(Copy()), "refused edit");
    }
    // Nothing reached Recovered while renames failed.
    EXPECT_TRUE(TakeUnannouncedCopies().empty());
    // With renames working again, the rescue moves the copy and removes the folder.
    RescueLeftoverView();
    EXPECT_FALSE(fs::exists(View()));
    ExpectKeptInRecovered("refused edit");
}

TEST_F(SessionTest, HeldAtOnceShowsTheDocumentNote) {
    const fs::path locked = Locked();
    // Open marks the copy held right away, which sets the document note at start instead of a held
    // note from the watch.
    desktop.holdOnOpen = true;
    StartWatching(locked);
    EXPECT_EQ(session->note(), kNoteCloseDocument);
    desktop.held = false;
    // Released before the first check, so two quiet seconds end the view without any held note.
    Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    EXPECT_FALSE(session->watchRunning());
    EXPECT_EQ(host->heldNotes.load(), 0);
}

TEST_F(SessionTest, ReadOnlyLockedFileRefusesEverySaveAndTheCopyCanBeKept) {
    const fs::path locked = Locked();
    SetReadOnly(locked, true);
    // Raw bytes of the locked file, to show that no refused save touched it.
    const std::string before = ReadFile(locked);
    StartWatching(locked);
    Save("edit one");
    Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    Save("edit two");
    Feed({WatchEvent::QuietSecond});
    // Each refused save reports kStringReadOnlyLocked on owned, once per save.
    EXPECT_EQ(owned.MessageIds(), (std::vector<int>{kStringReadOnlyLocked, kStringReadOnlyLocked}));
    EXPECT_EQ(ReadFile(locked), before);

    EndView();
    EXPECT_TRUE(session->FinishWriteBack());
    // Reporting the last failure adds a third message.
    session->ReportLastFailure();
    EXPECT_EQ(owned.MessageIds().size(), 3u);
    // The last saved text can still be kept at a chosen path, while the locked file stays as it
    // was.
    ASSERT_TRUE(session->SaveCopyAs(U(docs / "kept.txt")));
    EXPECT_EQ(ReadFile(docs / "kept.txt"), "edit two");
    session->Cleanup();
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(ReadFile(locked), before);
}

TEST_F(SessionTest, DateAPassingDuringTheViewRefusesTheSave) {
    std::tm noon{};
    noon.tm_year = 2030 - 1900;
    // tm_mon counts from zero, so 5 is the same month as the 6 in the GroupDate below; the clock
    // starts at noon on dateA's day.
    noon.tm_mon = 5;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    platform::ScopedFakeClock clock(std::mktime(&noon));
    TheGroupTable()[0].dateA = GroupDate{2030, 6, 1};
    const fs::path locked = Locked();
    const std::string before = ReadFile(locked);
    StartWatching(locked);

    // Forty-eight hours puts the clock past dateA's day.
    clock.Advance(std::chrono::hours(48));
    Save("edited after the last day");
    Feed({WatchEvent::QuietSecond});
    // This refusal is reported on the fixture's ui, not on owned.
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{kStringDateAPassed});
    EXPECT_EQ(ReadFile(locked), before);

    EndView();
    // True: the refused edit is still unsaved and can be kept with SaveCopyAs.
    EXPECT_TRUE(session->FinishWriteBack());
    ASSERT_TRUE(session->SaveCopyAs(U(docs / "kept.txt")));
    EXPECT_EQ(ReadFile(docs / "kept.txt"), "edited after the last day");
}

TEST_F(SessionTest, StopWritesBackWhatWasNotYetChecked) {
    const fs::path locked = Locked();
    StartWatching(locked);
    // No quiet second comes before the stop, so the watch thread writes nothing back.
    // FinishWriteBack does it and returns false because nothing is left unsaved.
    Save("saved just before the end");
    EndView();
    EXPECT_FALSE(session->watchRunning());
    EXPECT_TRUE(host->outcomes.empty());
    EXPECT_FALSE(session->FinishWriteBack());
    session->Cleanup();
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "saved just before the end");
}

TEST_F(SessionTest, DestroyedWhileWatchingStillRemovesTheCopy) {
    const fs::path locked = Locked();
    StartWatching(locked);
    // The session is destroyed while its watch runs, with no stop or join first.
    session.reset();
    EXPECT_FALSE(fs::exists(View()));
}

} // namespace
} // namespace kestrum::core::test

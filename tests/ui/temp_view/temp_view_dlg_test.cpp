// CTempViewDlg driven without a real viewer: its notes, write-backs on the UI thread, refused
// saves and the kept copy, no application, quits during the view, keys and window messages.
#include <QLabel>
#include <QWidget>
#include <csignal>
#include <thread>

#include "core/engine/recovered_copies.h"
#include "core/groups/group_dates.h"
#include "tests/core/tempview/scripted_desktop.h"
#include "tests/ui/temp_view/temp_view_test_support.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"
#include "ui/temp_view/temp_view_dlg.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::test {
namespace {

using core::WatchEvent;
using ui::CTempViewDlg;

// Each save stamps the copy with kSaved plus the save count, so successive saves get distinct,
// rising times, for example kSaved + 1 and then kSaved + 2.
constexpr std::time_t kSaved = 2000000000;

// The fixture's desktop fields (associated, held, folderInUse) are set by each test before or
// during the run to steer the dialog, and desktop.events is the watch that the helpers feed.
class TempViewDlgTest : public TempViewUiTest {
protected:
    // The plain copy the dialog puts in the view folder, under the original file name.
    fs::path Copy() const { return View() / "report.txt"; }
    // Creates report_txt.kvt holding "original text" and returns its path.
    fs::path MakeLocked() { return Locked("report.txt", "original text", "report_txt.kvt"); }

    // Only sets the path; the view starts when the dialog is run.
    void Open(CTempViewDlg& dialog, const fs::path& locked) {
        dialog.setLockedPath(QString::fromStdString(locked.string()));
    }
    // Until the view watches: decrypted, viewer opened, watch waiting.
    void WaitStarted() {
        // desktop.events is null until the view has begun to watch, so both checks are needed.
        ASSERT_TRUE(PumpUntil([&] { return desktop.events != nullptr && desktop.events->Idle(); }));
    }
    // Queues events without waiting; used as a callback's last step so the view can end after the
    // callback has returned.
    void Push(std::initializer_list<WatchEvent> events) {
        for (const WatchEvent event : events) {
            desktop.events->Push(event);
        }
    }
    // The events, and then until the watch is idle again (write-backs done on this thread).
    void Feed(std::initializer_list<WatchEvent> events) {
        Push(events);
        ASSERT_TRUE(PumpUntil([&] { return desktop.events->Idle(); }));
    }
    // Writes the copy, gives it a new time and reports the folder change, waiting until the watch
    // has handled it.
    void Save(const std::string& content) {
        WriteFile(Copy(), content);
        ++saves;
        core::test::SetTimes(Copy(), kSaved + saves, kSaved + saves);
        Feed({WatchEvent::FolderChanged});
    }
    static QString Note(const CTempViewDlg& dialog) {
        // qobject_cast yields null if the note control is not a QLabel, so this relies on it being
        // one.
        return qobject_cast<QLabel*>(dialog.control(CTempViewDlg::kNoteControl))->text();
    }

    core::test::ScriptedDesktop desktop;
    int saves = 0;
};

// A save is written back while the viewer is still open; ViewerEnded then ends the view with IDOK,
// with no message box or file dialog and the view folder removed.
TEST_F(TempViewDlgTest, EditorSavesAreWrittenBackAndTheViewEndsAfterTheEditor) {
    const fs::path locked = MakeLocked();
    const std::string before = ReadFile(locked);
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    QString note;
    std::string plain;
    bool replacedDuringTheView = false;
    const int result = RunWith(dialog, [&](ui::KestrumDialog&) {
        WaitStarted();
        note = Note(dialog);
        plain = ReadFile(Copy());
        Save("edited");
        Feed({WatchEvent::QuietSecond});
        replacedDuringTheView = ReadFile(locked) != before;
        // Pushed, not fed: these events end the run, and waiting for an idle watch here would
        // outlast the dialog.
        Push({WatchEvent::ViewerEnded, WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_EQ(note, ui::LoadString(core::kNoteCloseApplication));
    EXPECT_EQ(plain, "original text");
    EXPECT_TRUE(replacedDuringTheView);
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
    EXPECT_TRUE(ui::FileDialogs::Records().empty());
    EXPECT_FALSE(fs::exists(View()));
    // Read through the locked file, so the write-back is checked in its stored form.
    EXPECT_EQ(LockedContent(locked), "edited");
}

// While the viewer holds the copy the note asks to close the document and saves are not written
// back; after the release the last save is written and the view ends.
TEST_F(TempViewDlgTest, ViewerThatHoldsTheFileSwitchesTheNoteAndWritesBackAfterTheRelease) {
    const fs::path locked = MakeLocked();
    const std::string before = ReadFile(locked);
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    QString heldNote;
    bool untouchedWhileHeld = false;
    const int result = RunWith(dialog, [&](ui::KestrumDialog&) {
        WaitStarted();
        // Set before the quiet second so the watch's check finds the copy held.
        desktop.held = true;
        Feed({WatchEvent::QuietSecond});
        ASSERT_TRUE(PumpUntil([&] { return Note(dialog) == ui::LoadString(core::kNoteCloseDocument); }));
        heldNote = Note(dialog);
        Save("edited while held");
        Feed({WatchEvent::QuietSecond, WatchEvent::QuietSecond});
        untouchedWhileHeld = ReadFile(locked) == before;
        desktop.held = false;
        // No ViewerEnded here: these quiet seconds after the release are what end the view.
        Push({WatchEvent::QuietSecond, WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_EQ(heldNote, ui::LoadString(core::kNoteCloseDocument));
    EXPECT_TRUE(untouchedWhileHeld);
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "edited while held");
}

// Without an associated program the run ends with IDCANCEL after one owned warning box, and no
// view folder is left.
TEST_F(TempViewDlgTest, NoAssociatedProgram) {
    const fs::path locked = MakeLocked();
    desktop.associated = false;
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    const int result = RunWith(dialog, [](ui::KestrumDialog&) {});
    EXPECT_EQ(result, core::IDCANCEL);
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    const ui::MessageBoxRecord& box = ui::MessageBoxes::Records()[0];
    EXPECT_EQ(box.text, ui::LoadString(core::kStringNoViewer));
    EXPECT_EQ(box.caption, ui::LoadString(core::kCaptionString));
    EXPECT_EQ(box.icon, core::MB_ICONWARNING);
    EXPECT_TRUE(box.owned);
    EXPECT_FALSE(fs::exists(View()));
}

// refuse makes each write-back fail, message is the refusal text expected, and owned is the owned
// value expected on every box.
struct RefusalCase {
    const char* name;
    void (*refuse)(const fs::path& locked);
    int message;
    bool owned;
};

// Lets googletest print a case by its name.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

// A read-only locked file, and group date A two days in the past; only the read-only refusal's
// boxes are owned.
const RefusalCase kRefusals[] = {
    {"ReadOnlyLockedFile", [](const fs::path& locked) { core::test::SetReadOnly(locked, true); },
     core::kStringReadOnlyLocked, true},
    {"DateAPassedAtSaveTime",
     [](const fs::path&) {
         const core::GroupDate past = core::LocalDateAfterDays(-2);
         // Changes the first entry of the shared group table, after the view has started, so the
         // check made at save time sees the past date.
         core::TheGroupTable()[0].dateA = past;
     },
     core::kStringDateAPassed, false},
};

class RefusedWriteBack : public TempViewDlgTest, public ::testing::WithParamInterface<RefusalCase> {};

// Both saves are refused with a box each; at the end the refusal is shown again and a save dialog
// keeps the last edit, while the locked file stays as it was.
TEST_P(RefusedWriteBack, EachSaveIsRefusedAndTheEditedCopyIsOfferedAtTheEnd) {
    const RefusalCase& c = GetParam();
    const fs::path locked = MakeLocked();
    const std::string before = ReadFile(locked);
    const fs::path kept = docs / "kept.txt";
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    const int result = RunWith(dialog, [&](ui::KestrumDialog&) {
        WaitStarted();
        c.refuse(locked);
        Save("edit one");
        Feed({WatchEvent::QuietSecond});
        Save("edit two");
        Feed({WatchEvent::QuietSecond});
        // Answers the save dialog that the end of the view opens with the path of kept.
        ui::FileDialogs::SetNextPath(QString::fromStdString(kept.string()));
        Push({WatchEvent::ViewerEnded, WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    });
    EXPECT_EQ(result, core::IDOK);
    const QString refusal = ui::LoadString(c.message);
    // One for each save, and the last one again at the end with the offer.
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{refusal, refusal, refusal}));
    for (const ui::MessageBoxRecord& box : ui::MessageBoxes::Records()) {
        EXPECT_EQ(box.owned, c.owned);
        EXPECT_EQ(box.icon, core::MB_ICONWARNING);
    }
    ASSERT_EQ(ui::FileDialogs::Records().size(), 1u);
    EXPECT_EQ(ui::FileDialogs::Records()[0].kind, ui::FileDialogRecord::Kind::Save);
    EXPECT_EQ(ReadFile(kept), "edit two");
    EXPECT_EQ(ReadFile(locked), before);
    EXPECT_FALSE(fs::exists(View()));
}

// A quit after a refused save keeps the edited copy under the user's data folder in
// Kestrum/Recovered and records it as one unannounced copy.
TEST_P(RefusedWriteBack, AQuitKeepsTheEditedCopyInRecovered) {
    const RefusalCase& c = GetParam();
    const fs::path locked = MakeLocked();
    const std::string before = ReadFile(locked);
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    const int result = RunWith(dialog, [&](ui::KestrumDialog&) {
        WaitStarted();
        c.refuse(locked);
        Save("refused edit");
        Feed({WatchEvent::QuietSecond});
        ui::ModalRunner::RequestQuit();
    });
    // Cleared so the quit set during the run does not stay set for the rest of the test.
    ui::ModalRunner::ClearQuit();
    EXPECT_EQ(result, core::kEndedByQuit);
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(ReadFile(locked), before);
    EXPECT_EQ(ReadFile(user.dataHome() / "Kestrum" / "Recovered" / "report.txt"), "refused edit");
    EXPECT_EQ(core::TakeUnannouncedCopies().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedWriteBack, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A quit posted from another thread ends the current dialog only after the last save is written
// back, stops the watch and shows no box.
TEST_F(TempViewDlgTest, QuitFromAnotherThreadEndsTheViewAfterTheLastWriteBack) {
    const fs::path locked = MakeLocked();
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    const int result = RunWith(
        dialog,
        [&](ui::KestrumDialog&) {
            WaitStarted();
            Save("saved just before the quit");
            // Joined inside the callback, so the quit is posted before the callback returns.
            std::thread([] { ui::ModalRunner::PostQuit(); }).join();
        },
        core::DialogRole::CurrentDialog);
    EXPECT_EQ(result, core::kEndedByQuit);
    EXPECT_TRUE(desktop.events->stopped());
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
    EXPECT_EQ(LockedContent(locked), "saved just before the quit");
}

TEST_F(TempViewDlgTest, QuitWhileTheWatchWaitsForAWriteBack) {
    const fs::path locked = MakeLocked();
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    const int result = RunWith(dialog, [&](ui::KestrumDialog&) {
        WaitStarted();
        Save("checked when the quit came");
        // The watch takes the check and asks this thread for the write-back, which waits for
        // the quit's own event loop.
        Push({WatchEvent::QuietSecond});
        // Without this wait the quit could come before the watch has taken the event, and the
        // pending write-back would not be reached.
        while (!desktop.events->Busy()) {
            std::this_thread::yield();
        }
        ui::ModalRunner::RequestQuit();
    });
    EXPECT_EQ(result, core::kEndedByQuit);
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "checked when the quit came");
}

// Ending the dialog with done still writes back the last save, stops the watch and removes the
// copy.
TEST_F(TempViewDlgTest, DialogEndedFromOutsideStillWritesBackAndRemovesTheCopy) {
    const fs::path locked = MakeLocked();
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    const int result = RunWith(dialog, [&](ui::KestrumDialog& d) {
        WaitStarted();
        Save("saved before the window went");
        d.done(core::IDCANCEL);
    });
    EXPECT_EQ(result, core::IDCANCEL);
    EXPECT_TRUE(desktop.events->stopped());
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "saved before the window went");
}

TEST_F(TempViewDlgTest, EndButtonEndsTheViewAfterTheLastWriteBack) {
    const fs::path locked = MakeLocked();
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    // A viewer that works in the folder would keep the view open: the button ends it once the user, asked
    // whether that program may still show the copy, says so.
    desktop.folderInUse = true;
    const int result = RunWith(dialog, [&](ui::KestrumDialog& d) {
        WaitStarted();
        Save("saved before the button");
        // Each click asks once, so an answer is set before each; IDNO keeps the view open, IDYES
        // ends it with IDOK.
        ui::MessageBoxes::SetNextAnswer(core::IDNO);
        ClickControl(d, CTempViewDlg::kEndViewButton);
        ASSERT_TRUE(d.isVisible());
        ui::MessageBoxes::SetNextAnswer(core::IDYES);
        ClickControl(d, CTempViewDlg::kEndViewButton);
    });
    EXPECT_EQ(result, core::IDOK);
    // Both clicks asked with string 444.
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{ui::LoadString(444), ui::LoadString(444)}));
    // Enter keeps the view: the copy may still be open.
    EXPECT_EQ(ui::MessageBoxes::Records().front().defaultAnswer, core::IDNO);
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "saved before the button");
}

// SIGTERM and SIGHUP end a running view as a quit does, after the last save is written back.
TEST_F(TempViewDlgTest, TerminateAndHangUpEndTheViewAsAQuitDoes) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Each pass starts with no quit and a fresh docs folder.
        ui::ModalRunner::ClearQuit();
        fs::remove_all(docs);
        fs::create_directories(docs);
        // Reset so WaitStarted waits for the new view's watch and not the one left from the
        // previous pass.
        desktop.events = nullptr;
        const fs::path locked = MakeLocked();
        CTempViewDlg dialog(desktop);
        Open(dialog, locked);
        const int result = RunWith(dialog, [&](ui::KestrumDialog&) {
            WaitStarted();
            Save("saved before the terminal closed");
            ::raise(signal);
        });
        EXPECT_EQ(result, core::kEndedByQuit);
        EXPECT_FALSE(fs::exists(View()));
        EXPECT_EQ(LockedContent(locked), "saved before the terminal closed");
    }
    ui::ModalRunner::ClearQuit();
}

// Return, Escape and the close box leave the view open, and a broadcast Kestrum message brings it
// back in front of another window.
TEST_F(TempViewDlgTest, KeysAndTheCloseBoxDoNothingAndAnyKestrumMsgBringsItToTheFront) {
    const fs::path locked = MakeLocked();
    CTempViewDlg dialog(desktop);
    Open(dialog, locked);
    QWidget other;
    bool openAfterKeys = false;
    bool otherWasActive = false;
    bool frontAgain = false;
    const int result = RunWith(dialog, [&](ui::KestrumDialog& d) {
        WaitStarted();
        PressKey(d, Qt::Key_Return);
        PressKey(d, Qt::Key_Escape);
        CloseBox(d);
        // Ended() is checked as well, since a dialog can still be visible after it has ended.
        openAfterKeys = d.isVisible() && !d.Ended();
        other.show();
        other.activateWindow();
        otherWasActive = PumpUntil([&] { return other.isActiveWindow(); });
        // BusyOff is sent here; the test name says any Kestrum message does this.
        ui::BroadcastWindowMessage(ui::KestrumMessage(), static_cast<quint32>(ui::KestrumMsgCode::BusyOff));
        frontAgain = PumpUntil([&] { return d.isActiveWindow(); });
        Push({WatchEvent::ViewerEnded, WatchEvent::QuietSecond, WatchEvent::QuietSecond});
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_TRUE(openAfterKeys);
    EXPECT_TRUE(otherWasActive);
    EXPECT_TRUE(frontAgain);
    // The dialog carries no close button hint.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
}

} // namespace
} // namespace kestrum::test

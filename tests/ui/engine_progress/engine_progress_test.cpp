// The progress dialogs of the engines, each running its engine's real job to the end offscreen: a file
// locked, moved to another group and unlocked again, each step in its own dialog; and Stop in the lock's
// dialog before the worker begins.
#include "ui/engine_progress/engine_progress.h"

#include <QApplication>
#include <QProgressBar>
#include <QShowEvent>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

#include "core/engine/find_group_name.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/unlock_item.h"
#include "core/groups/group_table.h"
#include "core/groups/work_folders.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"
#include "platform/text.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/ui/ui_test_support.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

// The progress dialogs shown while it lives: class, caption, bar id and the bar's last value.
class ProgressSpy : public QObject {
public:
    // One entry per Show event of a ProgressDialog. barId stays 0 if the dialog has no
    // QProgressBar. lastValue stays -1 until a Hide event finds a bar to read.
    struct Shown {
        QString className;
        QString caption;
        int barId = 0;
        int lastValue = -1;
    };

    // The filter sits on qApp, so it sees the events of every object, including dialogs that the
    // engines create deep inside their calls. The destructor removes it, so the filter never
    // outlives the spy.
    ProgressSpy() { qApp->installEventFilter(this); }
    ~ProgressSpy() override { qApp->removeEventFilter(this); }

    std::vector<Shown> shown;

protected:
    // Always returns false, so every event still reaches its dialog: the spy only watches. Objects
    // that are not ProgressDialogs are let through at once.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<ui::ProgressDialog*>(watched);
        if (dialog == nullptr) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            Shown entry{QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle()};
            if (auto* bar = dialog->findChild<QProgressBar*>()) {
                // The bar's objectName is parsed as a number. QString::toInt gives 0 for a name
                // that is not one.
                entry.barId = bar->objectName().toInt();
            }
            shown.push_back(entry);
        } else if (event->type() == QEvent::Hide && !shown.empty()) {
            // A Hide writes into the last entry. That entry is the hidden dialog only while
            // dialogs are shown one after another, as the sequential engine calls here do.
            if (auto* bar = dialog->findChild<QProgressBar*>()) {
                shown.back().lastValue = bar->value();
            }
        }
        return false;
    }
};

class EngineProgressTest : public UiTest {
protected:
    // Each test starts from an empty group table and fresh lock and change job states. It adds
    // group "one" and then group "two", which the first test locks under and moves to. It also
    // starts with an empty docs folder in the user's home.
    void SetUp() override {
        UiTest::SetUp();
        core::ClearGroupTable();
        core::ResetLockJobState();
        core::ResetChangeJobState();
        core::MakeWorkFolders();
        ASSERT_EQ(core::AddGroup(core::test::MakeRecord(core::test::IdFor(1), "one"), 0), core::kGroupAppended);
        ASSERT_EQ(core::AddGroup(core::test::MakeRecord(core::test::IdFor(2), "two"), 0), core::kGroupAppended);
        docs = user.home() / "docs";
        fs::create_directories(docs);
    }
    // The same resets run again, so no group or job state carries into the next test.
    void TearDown() override {
        core::ClearGroupTable();
        core::ResetLockJobState();
        core::ResetChangeJobState();
        UiTest::TearDown();
    }

    // Paths go through their UTF-8 string into the UTF-16 text that the engine calls take.
    static std::u16string U(const fs::path& path) { return platform::FromUtf8(path.string()); }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes. A missing file reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Keeps the string table on language 1033 for the whole test, so LoadString and TemplateText
    // give the captions that the spy compares against.
    ui::ScopedStringLanguage english{1033};
    FakeEngineUi engineUi;
    fs::path docs;
};

TEST_F(EngineProgressTest, EachEngineRunsToItsEndInItsOwnDialog) {
    // 3 << 20 is 3,145,728 bytes. Each byte is i * 31 + i / 997 cut to a char, so neighbouring
    // bytes differ and a round trip must restore every one. For example, i = 997 gives 30908,
    // which keeps its low byte.
    std::string content(3 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 31 + i / 997);
    }
    std::ofstream(docs / "big.bin", std::ios::binary) << content;
    // The lock names its output after the source with the dot turned into an underscore plus
    // ".kvt", as the checks that follow expect.
    const fs::path locked = docs / "big_bin.kvt";
    ProgressSpy spy;
    ui::EngineProgressHost host;

    // LockItem returns 0 on success. The source is gone once the locked file exists.
    ASSERT_EQ(core::LockItem(engineUi, host, U(docs / "big.bin"), core::test::IdFor(1), 1), 0);
    ASSERT_TRUE(fs::exists(locked));
    EXPECT_FALSE(fs::exists(docs / "big.bin"));

    // ChangeGroupOfFile takes its file and target group from these setters, so both must be set
    // before the call.
    core::SetChangeGroupPath(U(locked));
    core::SetChangeGroupId(core::test::IdFor(2));
    ASSERT_EQ(core::ChangeGroupOfFile(engineUi, host), 0);
    // After the move the file is expected to open under slot 1 rather than under group one's slot.
    EXPECT_EQ(core::FindSlotOpeningFile(U(locked)), 1u);

    core::CAesDec unlockEngine;
    // Unlocking must give back every byte of the original and remove the .kvt file.
    ASSERT_EQ(core::UnlockItem(engineUi, host, unlockEngine, U(locked), 1), 0);
    EXPECT_EQ(ReadFile(docs / "big.bin"), content);
    EXPECT_FALSE(fs::exists(locked));
    // The fake engine UI records any call made through it. None are expected when all three jobs
    // succeed.
    EXPECT_TRUE(engineUi.calls().empty());

    // Exactly three dialogs, one per engine call, in call order. Each must end with its bar at 100
    // when it hides.
    ASSERT_EQ(spy.shown.size(), 3u);
    const struct {
        const char* className;
        QString caption;
        int barId;
    } expected[] = {
        {"kestrum::ui::CEncryptProgress", ui::LoadString(161), 1015},
        {"kestrum::ui::CChangeGroupProgress", ui::TemplateText(152, "caption"), 1015},
        {"kestrum::ui::CDecryptProgress", ui::LoadString(178), 1012},
    };
    for (std::size_t i = 0; i < spy.shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spy.shown[i].className, QString::fromLatin1(expected[i].className));
        EXPECT_EQ(spy.shown[i].caption, expected[i].caption);
        EXPECT_EQ(spy.shown[i].barId, expected[i].barId);
        EXPECT_EQ(spy.shown[i].lastValue, 100);
    }
}

// Stop before the worker has begun: the lock is cancelled, nothing is written, the source stays.
TEST_F(EngineProgressTest, StopInTheLockDialogCancelsTheLock) {
    std::ofstream(docs / "a.txt", std::ios::binary) << "plain";
    // The flag is shared between the thread factory, the worker and the modal step, so all copies
    // of the lambdas see one value.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // This factory makes the worker spin until the flag is set. The job body therefore cannot
    // start before the Stop click below has happened.
    ui::EngineProgressHost host([stopped](std::function<void()> body) {
        return std::thread([stopped, body = std::move(body)] {
            while (!stopped->load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            body();
        });
    });
    // Cancel is clicked before the worker is released. Releasing it first would let the body start
    // before Stop arrives, which is not the case under test.
    OnNextModal([stopped](QWidget& dialog) {
        ClickControl(dialog, core::IDCANCEL);
        stopped->store(true);
    });

    // A lock stopped this way returns -15 instead of 0.
    EXPECT_EQ(core::LockItem(engineUi, host, U(docs / "a.txt"), core::test::IdFor(1), 1), -15);

    // The source keeps its text and no locked file is written.
    EXPECT_EQ(ReadFile(docs / "a.txt"), "plain");
    EXPECT_FALSE(fs::exists(docs / "a_txt.kvt"));
}

} // namespace
} // namespace kestrum::test

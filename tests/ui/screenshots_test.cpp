// One picture of each engine dialog in both languages, written to the test's working folder
// (<dialog>_<language>.png), so that layout and the Japanese font can be looked at.
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "core/engine/progress_host.h"
#include "tests/ui/ui_test_support.h"
#include "ui/alt_invalid_zip.h"
#include "ui/cfm_overwrite.h"
#include "ui/cfm_unlock_dlg.h"
#include "ui/lock_file_ext_warn_dlg.h"
#include "ui/lock_file_info_dlg.h"
#include "ui/message_boxes.h"
#include "ui/qt_progress_host.h"
#include "ui/select_multi_file_proc.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

// Each shot pairs a file name stem with a factory that builds a fresh dialog.
struct Shot {
    const char* name;
    std::function<std::unique_ptr<ui::KestrumDialog>()> make;
};

// The sample texts mix Japanese, accented Latin letters, blanks and an ampersand, so the pictures
// show how each dialog lays out and renders them.
const Shot kShots[] = {
    {"CAltInvalidZip",
     [] {
         auto d = std::make_unique<ui::CAltInvalidZip>();
         // The message follows the converted-names layout: folder, string 287, blank lines, then
         // the names.
         d->setMessageText(QStringLiteral("/home/user/Documents/写真 2024\n") + ui::LoadString(287) +
                           QStringLiteral("\n\n\n写真 2024/旅行_メモ.txt\n写真 2024/Ä_rger/über_.txt"));
         return std::unique_ptr<ui::KestrumDialog>(std::move(d));
     }},
    {"CCfmOverwrite", [] { return std::unique_ptr<ui::KestrumDialog>(new ui::CCfmOverwrite); }},
    {"CCfmUnlockDlg", [] { return std::unique_ptr<ui::KestrumDialog>(new ui::CCfmUnlockDlg); }},
    {"CLockFileExtWarnDlg",
     [] {
         auto d = std::make_unique<ui::CLockFileExtWarnDlg>();
         d->setFileName(QStringLiteral("見積書 & 請求書.xlsx"));
         return std::unique_ptr<ui::KestrumDialog>(std::move(d));
     }},
    {"CLockFileInfoDlg",
     [] {
         auto d = std::make_unique<ui::CLockFileInfoDlg>();
         d->setFileName(QStringLiteral("report_txt.kvt"));
         d->setGroupName(QStringLiteral("営業部 Sales"));
         return std::unique_ptr<ui::KestrumDialog>(std::move(d));
     }},
    {"CSelectMultiFileProc", [] { return std::unique_ptr<ui::KestrumDialog>(new ui::CSelectMultiFileProc); }},
};

// For example ("CCfmOverwrite", 1041) gives "CCfmOverwrite_ja.png"; every language other than 1041
// is named "en".
QString ShotFile(const char* name, int language) {
    return QStringLiteral("%1_%2.png").arg(QLatin1String(name)).arg(language == 1041 ? "ja" : "en");
}

TEST_F(UiTest, PicturesOfTheEngineDialogs) {
    for (int language : {1041, 1033}) {
        ui::ScopedStringLanguage scoped(language);
        for (const Shot& shot : kShots) {
            // A new dialog for each shot; the unique_ptr destroys it once its run has ended.
            std::unique_ptr<ui::KestrumDialog> dialog = shot.make();
            RunWith(*dialog, [&](ui::KestrumDialog& d) {
                // The grab is taken while the dialog is shown; the close box then ends the run.
                EXPECT_TRUE(d.grab().save(ShotFile(shot.name, language))) << shot.name;
                CloseBox(d);
            });
        }
        // The worker spins until release is set, and only cancel sets it, so the job cannot end by
        // itself before the picture is taken.
        std::atomic<bool> release{false};
        core::ProgressJob job;
        job.templateId = 135;
        job.captionId = 161;
        job.barId = 1015;
        job.work = [&release](core::ProgressStages&) {
            while (!release.load()) {
                std::this_thread::yield();
            }
        };
        // A fixed 40 percent, so the bar is pictured partly filled.
        job.percent = [] { return 40; };
        job.cancel = [&release] { release = true; };
        OnNextModal([language](QWidget& d) {
            // Waits 400 ms so the dialog is laid out and painted before the grab; clicking control
            // 2 has to reach the job's cancel, or the worker never ends.
            QTimer::singleShot(400, &d, [&d, language] {
                EXPECT_TRUE(d.grab().save(ShotFile("ProgressDialog", language)));
                ClickControl(d, 2);
            });
        });
        // A temporary host; RunJob returns once the worker has ended.
        ui::QtProgressHost().RunJob(job);

        OnNextModal([language](QWidget& box) {
            EXPECT_TRUE(box.grab().save(ShotFile("MessageBox", language)));
            // Escape dismisses the box so Show returns and the language loop goes on.
            PressKey(box, Qt::Key_Escape);
        });
        ui::MessageBoxes::Show(287, core::MB_OKCANCEL | core::MB_ICONWARNING);
    }
}

} // namespace
} // namespace kestrum::test

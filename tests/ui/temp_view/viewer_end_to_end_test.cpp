// The whole view with a real viewer: a small script registered in the fresh user's shared MIME
// database as the default application of a test type appends a line to the copy and exits; the
// dialog writes the change back and ends, and the locked file opens to the edited text.
#include <filesystem>
#include <fstream>

#include <QElapsedTimer>
#include <QLabel>

#include "core/tempview/child_process.h"
#include "core/tempview/default_viewer.h"
#include "tests/ui/temp_view/temp_view_test_support.h"
#include "ui/string_table.h"
#include "ui/temp_view/temp_view_dlg.h"

namespace kestrum::test {
namespace {

constexpr char kMimeType[] = "application/x-kestrum-test";

class ViewerEndToEndTest : public TempViewUiTest {
protected:
    void SetUp() override {
        TempViewUiTest::SetUp();
        // The generic desktop rules of xdg-mime, whatever desktop runs the tests.
        user.setEnv("XDG_CURRENT_DESKTOP", "X-Generic");
        for (const char* name : {"KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                                 "DESKTOP_SESSION", "XDG_CONFIG_DIRS"}) {
            user.setEnv(name, std::nullopt);
        }
        user.setEnv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");

        viewer = user.root() / "bin" / "kestrum-test-viewer";
        WriteFile(viewer, "#!/bin/sh\nprintf 'added by the viewer\\n' >> \"$1\"\n");
        fs::permissions(viewer, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

        WriteFile(user.dataHome() / "mime" / "packages" / "kestrum-test.xml",
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                              "  <mime-type type=\"") +
                      kMimeType +
                      "\">\n"
                      "    <comment>Kestrum test document</comment>\n"
                      "    <glob pattern=\"*.kestrumtest\"/>\n"
                      "  </mime-type>\n"
                      "  <mime-type type=\"application/x-kestrum-unassociated\">\n"
                      "    <comment>Kestrum test type without an application</comment>\n"
                      "    <glob pattern=\"*.kestrumnone\"/>\n"
                      "  </mime-type>\n"
                      "</mime-info>\n");
        const core::CapturedRun update =
            core::RunAndCapture({"update-mime-database", (user.dataHome() / "mime").string()});
        ASSERT_TRUE(update.ran && update.exitCode == 0);

        WriteFile(user.dataHome() / "applications" / "kestrum-test-viewer.desktop",
                  "[Desktop Entry]\nType=Application\nName=Kestrum test viewer\nExec=\"" + viewer.string() +
                      "\" %f\nMimeType=" + kMimeType + ";\n");
        WriteFile(user.configHome() / "mimeapps.list",
                  std::string("[Default Applications]\n") + kMimeType + "=kestrum-test-viewer.desktop\n");
    }

    // xdg-mime's generic rules read the shared MIME database only through "mimetype"
    // (libfile-mimeinfo-perl); without it they ask libmagic, which knows no test types and could
    // hand the copy to a real application.
    bool ReadsTheUsersMimeDatabase() {
        const fs::path probe = docs / "probe.kestrumtest";
        WriteFile(probe, "x");
        return core::QueryFileType(probe.string()) == std::optional<std::string>(kMimeType);
    }
    static constexpr char kNoMimeDatabase[] = "xdg-mime does not read the user's MIME database here";

    fs::path viewer;
};

TEST_F(ViewerEndToEndTest, RegisteredViewerEditsTheCopyAndTheChangeIsLockedBack) {
    if (!ReadsTheUsersMimeDatabase()) {
        GTEST_SKIP() << kNoMimeDatabase;
    }
    const fs::path locked = Locked("notes.kestrumtest", "first line\n", "notes_kestrumtest.kvt");
    const fs::path probe = docs / "probe.kestrumtest";
    ASSERT_EQ(core::DefaultViewerCommand(U(probe)), (std::vector<std::string>{viewer.string(), probe.string()}));

    ui::CTempViewDlg dialog;
    dialog.setLockedPath(QString::fromStdString(locked.string()));
    const int result = RunWith(dialog, [](ui::KestrumDialog&) {});
    EXPECT_EQ(result, core::IDOK);
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "first line\nadded by the viewer\n");
}

TEST_F(ViewerEndToEndTest, TypeWithoutAnApplicationGetsTheMessage) {
    if (!ReadsTheUsersMimeDatabase()) {
        GTEST_SKIP() << kNoMimeDatabase;
    }
    const fs::path locked = Locked("data.kestrumnone", "bytes", "data_kestrumnone.kvt");
    ui::CTempViewDlg dialog;
    dialog.setLockedPath(QString::fromStdString(locked.string()));
    EXPECT_EQ(RunWith(dialog, [](ui::KestrumDialog&) {}), core::IDCANCEL);
    EXPECT_EQ(MessageTexts(), std::vector<QString>{ui::LoadString(core::kStringNoViewer)});
    EXPECT_FALSE(fs::exists(View()));
}

// Most editors run once per user: started again, they hand the file to the running one and end at once. The
// view then stays until the user ends it, and what the running editor saves meanwhile is locked back.
TEST_F(ViewerEndToEndTest, AnEditorThatHandsTheFileToItsRunningInstanceKeepsTheViewOpen) {
    if (!ReadsTheUsersMimeDatabase()) {
        GTEST_SKIP() << kNoMimeDatabase;
    }
    const fs::path saved = user.root() / "resident-saved";
    WriteFile(viewer, "#!/bin/sh\n( cd / && sleep 3 && printf 'saved by the running editor\\n' >> \"$1\" && touch \"" +
                          saved.string() + "\" ) >/dev/null 2>&1 &\n");
    const fs::path locked = Locked("notes.kestrumtest", "first line\n", "notes_kestrumtest.kvt");
    ui::CTempViewDlg dialog;
    dialog.setLockedPath(QString::fromStdString(locked.string()));
    const int result = RunWith(dialog, [&](ui::KestrumDialog& d) {
        auto* note = d.findChild<QLabel*>(QString::number(ui::CTempViewDlg::kNoteControl));
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return note->text() == ui::LoadString(core::kNoteEndByUser); }));
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(saved); }));
        // Well past the two quiet seconds after which a view without its viewer used to end.
        QElapsedTimer waited;
        waited.start();
        PumpUntil([&] { return waited.elapsed() > 4000 || !d.isVisible(); });
        ASSERT_TRUE(d.isVisible()) << "the view ended while the running editor still showed the file";
        ui::MessageBoxes::SetNextAnswer(core::IDYES);
        ClickControl(d, ui::CTempViewDlg::kEndViewButton);
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_EQ(MessageTexts(), std::vector<QString>{ui::LoadString(444)});
    EXPECT_FALSE(fs::exists(View()));
    EXPECT_EQ(LockedContent(locked), "first line\nsaved by the running editor\n");
}

// A default application that wraps its program in a shell command with the file inside the quotes would run
// whatever a file's name holds; such an entry opens nothing.
TEST_F(ViewerEndToEndTest, AnEntryWithTheFileInsideAQuotedArgumentOpensNothing) {
    if (!ReadsTheUsersMimeDatabase()) {
        GTEST_SKIP() << kNoMimeDatabase;
    }
    WriteFile(user.dataHome() / "applications" / "kestrum-test-viewer.desktop",
              std::string("[Desktop Entry]\nType=Application\nName=Kestrum test viewer\nExec=sh -c \"cat %f\"\n"
                          "MimeType=") +
                  kMimeType + ";\n");
    const fs::path locked =
        Locked("notes$(cd;touch PWNED).kestrumtest", "text", "notes$(cd;touch PWNED)_kestrumtest.kvt");
    ui::CTempViewDlg dialog;
    dialog.setLockedPath(QString::fromStdString(locked.string()));
    EXPECT_EQ(RunWith(dialog, [](ui::KestrumDialog&) {}), core::IDCANCEL);
    EXPECT_EQ(MessageTexts(), std::vector<QString>{ui::LoadString(core::kStringNoViewer)});
    EXPECT_FALSE(fs::exists(user.home() / "PWNED"));
    EXPECT_FALSE(fs::exists(View()));
}

} // namespace
} // namespace kestrum::test

// The backup password dialog: its texts in both modes and when OK may end it, with the password bytes of
// texts that fit and the refusal of those that do not.
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "app/backup/backup_pass_dialog.h"
#include "platform/code_page.h"
#include "tests/ui/ui_test_support.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::CBackupPassDialog;

// Controls are found by object name, the decimal text of their id.
QLineEdit* Edit(QWidget& dialog) {
    return dialog.findChild<QLineEdit*>(QString::number(CBackupPassDialog::kPasswordEdit));
}

TEST_F(UiTest, BackupPasswordModesSetCaptionAndPrompt) {
    ui::ScopedStringLanguage english(1033);
    // A mode that is neither kSetMode nor kEnterMode is expected to keep the caption and the
    // control 1035 text of template 179.
    const std::tuple<int, QString, QString> modes[] = {
        {CBackupPassDialog::kSetMode, ui::LoadString(301), ui::LoadString(304)},
        {CBackupPassDialog::kEnterMode, ui::LoadString(303), ui::LoadString(305)},
        {7, ui::TemplateText(179, "caption"), ui::TemplateText(179, 1035)},
    };
    for (const auto& [mode, caption, prompt] : modes) {
        CBackupPassDialog dialog;
        dialog.setMode(mode);
        // The init-captures copy the structured bindings of this pass into the lambda.
        RunWith(dialog, [&, caption = caption, prompt = prompt](ui::KestrumDialog& d) {
            EXPECT_EQ(d.windowTitle(), caption);
            EXPECT_EQ(static_cast<QLabel*>(d.control(CBackupPassDialog::kPrompt))->text(), prompt);
            EXPECT_EQ(Edit(d)->accessibleName(), prompt);
            EXPECT_EQ(Edit(d)->echoMode(), QLineEdit::Password);
            // Cancel ends each pass, so the next mode gets a fresh dialog.
            ClickControl(d, core::IDCANCEL);
        });
    }
}

std::string Repeat(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

struct TypedCase {
    const char* name;
    unsigned codePage;
    QString typed;
    // A refusal shows string 320 with caption 299 and the dialog stays open.
    bool accepted; // else refused with string 320 and the dialog stays
    std::string bytes;
};

TEST_F(UiTest, BackupPasswordBytesAreTheTypedTextInTheThreadCodePage) {
    // Forty characters are cut to 32 bytes; under code page 932 each character takes two bytes, so
    // 16 fill exactly 32 and 17 would need 34 and are refused, as is a character the code page
    // cannot hold.
    const TypedCase cases[] = {
        {"Empty", 1252, QString(), true, ""},
        {"Ascii", 1252, QStringLiteral("Backup2030"), true, "Backup2030"},
        {"CutAtThirtyTwoCharacters", 1252, QString(40, QLatin1Char('k')), true, std::string(32, 'k')},
        {"SixteenDoubleByte", 932, QString(16, QChar(u'\u3042')), true, Repeat("\x82\xa0", 16)},
        {"SeventeenDoubleByte", 932, QString(17, QChar(u'\u3042')), false, ""},
        {"NotInCodePage", 1252, QStringLiteral("\u3042"), false, ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScopedCodePages pages(c.codePage, c.codePage);
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        bool stayed = false;
        // Types the text and presses OK; a dialog still visible afterwards has refused, and Cancel
        // then closes it.
        OnNextModal([&](QWidget& d) {
            Edit(d)->setText(c.typed);
            ClickControl(d, core::IDOK);
            stayed = d.isVisible();
            if (stayed) {
                ClickControl(d, core::IDCANCEL);
            }
        });
        app::BackupPasswordBytes bytes;
        // Prefilled with 0xEE so that the compare shows the call rewrites every byte: zeros after
        // the text on success, all zeros on refusal.
        bytes.fill(0xEE);
        const int result = app::AskBackupPassword(CBackupPassDialog::kSetMode, bytes);
        EXPECT_EQ(stayed, !c.accepted);
        app::BackupPasswordBytes expected{};
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin());
        EXPECT_EQ(bytes, expected);
        if (c.accepted) {
            EXPECT_EQ(result, core::IDOK);
            EXPECT_TRUE(ui::MessageBoxes::Records().empty());
        } else {
            // A refusal answers IDCANCEL only because the scripted handler then pressed Cancel.
            EXPECT_EQ(result, core::IDCANCEL);
            ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
            EXPECT_EQ(ui::MessageBoxes::Records()[0].text, ui::LoadString(320));
            EXPECT_EQ(ui::MessageBoxes::Records()[0].caption, ui::LoadString(299));
        }
    }
}

} // namespace
} // namespace kestrum::test

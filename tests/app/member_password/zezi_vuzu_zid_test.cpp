// The member password dialog: when OK may be pressed, its prompts in both modes, and the password bytes,
// with the texts whose thread-code-page form does not fit refused.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <clocale>
#include <string>

#include "app/member_password/zezi_vuzu_zid.h"
#include "platform/code_page.h"
#include "tests/ui/ui_test_support.h"
#include "ui/login/login_strings.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::ZEziVuzuZid;

// The edit is found by its object name, which is its control id written in decimal. If no child
// has that name, the result is null.
QLineEdit* Edit(QWidget& dialog) {
    return dialog.findChild<QLineEdit*>(QString::number(ZEziVuzuZid::kPasswordEdit));
}

// The static_cast is unchecked, so id must name a QLabel.
QString Label(ui::KestrumDialog& dialog, int id) {
    return static_cast<QLabel*>(dialog.control(id))->text();
}

// The bytes after the text stay zero, matching the zero filling the dialog applies after the
// password.
core::PasswordBytes BytesOf(const std::string& text) {
    core::PasswordBytes bytes{};
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

TEST_F(UiTest, MemberPasswordOkNeedsAtLeastOneCharacter) {
    ZEziVuzuZid dialog;
    // Control 1 accepts and control 2 cancels, as the result codes in the bytes test show.
    dialog.setMode(1);
    RunWith(dialog, [](ui::KestrumDialog& d) {
        QWidget* ok = d.control(1);
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(Edit(d), QStringLiteral("a"));
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClick(Edit(d), Qt::Key_Backspace);
        EXPECT_FALSE(ok->isEnabled());
        // Forty characters are typed but 32 are kept, so the edit caps the password at 32
        // characters.
        QTest::keyClicks(Edit(d), QString(40, QLatin1Char('k')));
        EXPECT_EQ(Edit(d)->text().size(), 32);
        EXPECT_EQ(Edit(d)->echoMode(), QLineEdit::Password);
        ClickControl(d, 2);
    });
    // After Cancel, the password bytes are left all zero.
    EXPECT_EQ(dialog.passwordBytes(), core::PasswordBytes{});
}

TEST_F(UiTest, MemberPasswordModesDifferOnlyInThePrompt) {
    ui::ScopedStringLanguage english(1033);
    // Mode 1 shows prompt 281, while modes 2 and 0 both show 272. The title and the rest of the
    // prompt are the same in every mode.
    const std::pair<int, int> modes[] = {{1, 281}, {2, 272}, {0, 272}};
    for (const auto& [mode, prompt] : modes) {
        ZEziVuzuZid dialog;
        dialog.setMode(mode);
        // The structured binding is copied into the capture, because C++17 lambdas cannot capture
        // structured bindings directly.
        RunWith(dialog, [&, prompt = prompt](ui::KestrumDialog& d) {
            EXPECT_EQ(d.windowTitle(), ui::LoadString(241));
            EXPECT_EQ(Label(d, ZEziVuzuZid::kPrompt), ui::LoadString(prompt));
            EXPECT_EQ(Label(d, ZEziVuzuZid::kPromptRest), ui::LoadString(282));
            ClickControl(d, 2);
        });
    }
}

struct BytesCase {
    const char* name;
    unsigned codePage;
    QString typed;
    bool accepted;
    std::string bytes; // the expected bytes before the zero filling
};

// Thirty-two ASCII characters fill the 32 bytes exactly. In code page 932 each of the 16
// characters takes two bytes, so they fit, while 17 characters would need 34 bytes and are refused
// rather than cut. The last case's character has no form in the 1252 code page, so it is refused
// too.
const BytesCase kBytes[] = {
    {"ThirtyTwoAscii", 1252, QString(32, QLatin1Char('p')), true, std::string(32, 'p')},
    {"ShortLeavesZeros", 1252, QStringLiteral("abc"), true, "abc"},
    {"Latin1", 1252, QStringLiteral("caf\u00e9"), true, "caf\xe9"},
    {"SixteenDoubleByte", 932, QString(16, QChar(u'\u3042')), true,
     [] {
         std::string s;
         for (int i = 0; i < 16; ++i) {
             s += "\x82\xa0";
         }
         return s;
     }()},
    {"SeventeenDoubleByte", 932, QString(17, QChar(u'\u3042')), false, ""},
    {"NotInTheCodePage", 1252, QStringLiteral("\u3042"), false, ""},
};

TEST_F(UiTest, MemberPasswordBytesAreTheTextInTheThreadCodePageAndNeverCut) {
    ui::MessageBoxes::SetScripted(true);
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    for (const BytesCase& c : kBytes) {
        SCOPED_TRACE(c.name);
        platform::ScopedCodePages pages(c.codePage, c.codePage == 932 ? 932 : 850);
        // The count of message boxes before this case lets the check below find exactly the one
        // added by a refusal.
        const std::size_t boxes = ui::MessageBoxes::Records().size();
        core::PasswordBytes bytes{};
        // The 0xEE fill shows that the call overwrites every byte, both the zeros after an
        // accepted text and the all-zero result of a refusal.
        bytes.fill(0xEE);
        // The lambda handles the modal dialog that AskMemberPassword opens next.
        OnNextModal([&](QWidget& d) {
            Edit(d)->setText(c.typed);
            ClickControl(d, 1);
            // On a refusal the dialog stays open, and Cancel then ends it with result 2.
            if (!c.accepted) {
                EXPECT_TRUE(d.isVisible());
                ClickControl(d, 2);
            }
        });
        const int result = app::AskMemberPassword(1, bytes);
        EXPECT_EQ(result, c.accepted ? 1 : 2);
        EXPECT_EQ(bytes, BytesOf(c.bytes));
        EXPECT_EQ(ui::MessageBoxes::Records().size(), boxes + (c.accepted ? 0 : 1));
        if (!c.accepted) {
            EXPECT_EQ(ui::MessageBoxes::Records().back().text, ui::LoadString(ui::kUnstorablePasswordString));
        }
    }
    // The locale is unchanged after all the code-page switches.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
}

} // namespace
} // namespace kestrum::test

// The message-box service: what a box shows, the answers of its buttons and keys, scripting, and
// boxes asked while the run is quitting.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "tests/ui/ui_test_support.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using namespace kestrum::core;
using ui::MessageBoxes;

struct LookCase {
    unsigned flags;
    unsigned buttons;
    unsigned icon;
    int defaultAnswer;
};

// Each row holds the flags, the buttons and icon expected to be read from them, and the default
// answer. MB_DEFBUTTON2 moves a yes/no box's default to No, and a box with no icon flag records
// icon 0.
const LookCase kLooks[] = {
    {MB_OK | MB_ICONWARNING, MB_OK, MB_ICONWARNING, IDOK},
    {MB_OK | MB_ICONINFORMATION, MB_OK, MB_ICONINFORMATION, IDOK},
    {MB_OKCANCEL | MB_ICONQUESTION, MB_OKCANCEL, MB_ICONQUESTION, IDOK},
    {MB_YESNO | MB_ICONQUESTION, MB_YESNO, MB_ICONQUESTION, IDYES},
    {MB_YESNO | MB_DEFBUTTON2, MB_YESNO, 0, IDNO},
    {MB_YESNOCANCEL | MB_ICONERROR, MB_YESNOCANCEL, MB_ICONERROR, IDYES},
};

TEST_F(UiTest, ScriptedBoxesRecordWhatTheyShowAndTakeTheQueuedAnswers) {
    // English strings fix the texts and captions compared below.
    ui::ScopedStringLanguage english(1033);
    MessageBoxes::SetScripted(true);
    // The queued answer is used only by the next box. The second box takes its default OK and is
    // recorded as unscripted.
    MessageBoxes::SetNextAnswer(IDNO);
    EXPECT_EQ(MessageBoxes::Show(248, MB_YESNO | MB_ICONINFORMATION), IDNO);
    // The third argument is a caption string id; the first box, shown without one, gets the
    // default caption.
    EXPECT_EQ(MessageBoxes::Show(167, MB_OK | MB_ICONWARNING, 299), IDOK);
    ASSERT_EQ(MessageBoxes::Records().size(), 2u);
    const ui::MessageBoxRecord& first = MessageBoxes::Records()[0];
    EXPECT_EQ(first.text, QStringLiteral("Folder not found."));
    EXPECT_EQ(first.caption, QStringLiteral("Kestrum 730"));
    EXPECT_EQ(first.icon, MB_ICONINFORMATION);
    EXPECT_EQ(first.buttons, MB_YESNO);
    EXPECT_FALSE(first.unscripted);
    const ui::MessageBoxRecord& second = MessageBoxes::Records()[1];
    EXPECT_EQ(second.caption, QStringLiteral("Making Backup Groups"));
    EXPECT_TRUE(second.unscripted);
    EXPECT_EQ(second.answer, IDOK);
}

TEST_F(UiTest, BoxesCarryTheButtonsIconAndDefaultOfTheirFlags) {
    for (const LookCase& c : kLooks) {
        // With no answer queued, each box takes its default answer, so the answer and the default
        // are expected to match.
        MessageBoxes::SetScripted(true);
        MessageBoxes::ShowText(QStringLiteral("text"), c.flags);
        const ui::MessageBoxRecord& record = MessageBoxes::Records().back();
        EXPECT_EQ(record.buttons, c.buttons) << c.flags;
        EXPECT_EQ(record.icon, c.icon) << c.flags;
        EXPECT_EQ(record.defaultAnswer, c.defaultAnswer) << c.flags;
        EXPECT_EQ(record.answer, c.defaultAnswer) << c.flags;
    }
}

TEST_F(UiTest, ButtonLabelsFollowTheUiLanguage) {
    ui::ScopedStringLanguage japanese(1041);
    // Build makes the box without showing it. The labels are sorted so the check does not depend
    // on the order of the buttons.
    std::unique_ptr<QMessageBox> box(MessageBoxes::Build(QStringLiteral("t"), MB_YESNO, QStringLiteral("c"), nullptr));
    QStringList labels;
    for (QAbstractButton* button : box->buttons()) {
        labels.append(button->text());
    }
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("いいえ"), QString::fromUtf8("はい")}));
}

struct KeyCase {
    const char* name;
    unsigned flags;
    int key; // 0: click the button answering `click`
    int click;
    int expected;
};

// Escape answers OK on an OK-only box and Cancel where there is a Cancel button. Return takes
// whichever button the flags make the default.
const KeyCase kKeys[] = {
    {"OkClicked", MB_OK, 0, IDOK, IDOK},
    {"NoClicked", MB_YESNO, 0, IDNO, IDNO},
    {"CancelClicked", MB_OKCANCEL, 0, IDCANCEL, IDCANCEL},
    {"EscapeOnOkOnlyIsOk", MB_OK, Qt::Key_Escape, 0, IDOK},
    {"EscapeIsCancel", MB_YESNOCANCEL, Qt::Key_Escape, 0, IDCANCEL},
    {"EnterTakesTheSecondDefault", MB_OKCANCEL | MB_DEFBUTTON2, Qt::Key_Return, 0, IDCANCEL},
};

TEST_F(UiTest, ShownBoxesAnswerLikeWindows) {
    for (const KeyCase& c : kKeys) {
        // The box really shows here, so the real key and click handling decides the answer.
        OnNextModal([&c](QWidget& modal) {
            auto& box = static_cast<QMessageBox&>(modal);
            if (c.key != 0) {
                PressKey(box, c.key);
                return;
            }
            for (QAbstractButton* button : box.buttons()) {
                // Each button carries its answer in the kestrumAnswer property.
                if (button->property("kestrumAnswer").toInt() == c.click) {
                    button->click();
                }
            }
        });
        EXPECT_EQ(MessageBoxes::ShowText(QStringLiteral("question"), c.flags), c.expected) << c.name;
    }
}

TEST_F(UiTest, EscapeDoesNotAnswerAYesNoBox) {
    OnNextModal([](QWidget& modal) {
        auto& box = static_cast<QMessageBox&>(modal);
        // Escape leaves a Yes/No box open because it has no Cancel button; clicking Yes then ends
        // it.
        PressKey(box, Qt::Key_Escape);
        EXPECT_TRUE(box.isVisible());
        for (QAbstractButton* button : box.buttons()) {
            if (button->property("kestrumAnswer").toInt() == IDYES) {
                button->click();
            }
        }
    });
    EXPECT_EQ(MessageBoxes::ShowText(QStringLiteral("question"), MB_YESNO), IDYES);
}

TEST_F(UiTest, BoxesAfterAQuitAnswerAtOnce) {
    MessageBoxes::SetScripted(true);
    MessageBoxes::SetNextAnswer(IDYES);
    // With a quit requested before the box, Show returns kNoAnswer without showing it and ignores
    // the queued IDYES, but it still records the box.
    ui::ModalRunner::RequestQuit();
    EXPECT_EQ(MessageBoxes::Show(297, MB_YESNO | MB_ICONWARNING), kNoAnswer);
    ASSERT_EQ(MessageBoxes::Records().size(), 1u);
    EXPECT_FALSE(MessageBoxes::Records()[0].shown);
}

TEST_F(UiTest, AQuitEndsAnOpenBox) {
    // A quit requested while the box is open ends it with kNoAnswer.
    OnNextModal([](QWidget&) { ui::ModalRunner::RequestQuit(); });
    EXPECT_EQ(MessageBoxes::ShowText(QStringLiteral("open"), MB_OKCANCEL), kNoAnswer);
}

} // namespace
} // namespace kestrum::test

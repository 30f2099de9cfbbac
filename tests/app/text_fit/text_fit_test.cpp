// Every dialog and message box, in Japanese and in English: each static text, group title and button
// label fits the rectangle it is given, measured with the control's own font, in the face a desktop in
// that language gives the programs. A text that wraps past its
// height or runs past its width is cut off for the user (a warning without its last words). No control
// sits on the frame or title of a group box, key-list rows are as tall as their glyphs and the texts
// from the string table fit their columns, and a caption fits the title bar a window manager draws.
#include <fontconfig/fontconfig.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextLayout>
#include <cstdlib>
#include <gtest/gtest.h>

#include "app/key_list/key_list_ctrl.h"
#include "core/groups/group_table.h"
#include "platform/code_page.h"
#include "tests/app/text_fit/dialog_registry.h"
#include "tests/ui/ui_test_support.h"
#include "ui/elided_label.h"
#include "ui/kestrum_dialog.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

// Room a title bar takes besides the caption: icon and the close button, at the least.
constexpr int kTitleBarRoom = 96;

QString Describe(const QWidget& control, const QString& text) {
    return QStringLiteral("control %1 \"%2\"").arg(control.objectName(), text);
}

// Window managers draw captions in bold.
int CaptionWidth(const QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle());
}

// The height of one line of the text, with the fonts that stand in for glyphs the control's font lacks.
int LineHeight(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1 << 20);
    layout.endLayout();
    return qCeil(line.height());
}

// Controls placed over a group box's frame or title (the box and its controls are siblings, as in a dialog
// template): a control that reaches out of the box's contents is crossed by the frame line.
QStringList OnGroupFrames(QWidget& window) {
    QStringList misfits;
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (!box->isVisibleTo(&window)) {
            continue;
        }
        const QRect contents = box->contentsRect().translated(box->pos());
        for (QWidget* control : box->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = control->geometry();
            if (control != box && qobject_cast<QGroupBox*>(control) == nullptr && control->isVisibleTo(&window) &&
                place.intersects(box->geometry()) && !contents.contains(place)) {
                misfits << QStringLiteral(
                               "control %1 at %2,%3 lies on the frame of group box \"%4\" (inside from %5,%6)")
                               .arg(control->objectName())
                               .arg(place.x())
                               .arg(place.y())
                               .arg(box->title())
                               .arg(contents.x())
                               .arg(contents.y());
            }
        }
    }
    return misfits;
}

// Key-list rows lower than their glyphs, and texts of the string table (authority, dates, headers) cut by
// their column. Names and notes are the user's and may be cut.
QStringList KeyListMisfits(QWidget& window) {
    QStringList misfits;
    for (app::CEditListCtrl* list : window.findChildren<app::CEditListCtrl*>()) {
        const QFontMetrics metrics = list->fontMetrics();
        for (int column = 0; column < list->columnTotal(); ++column) {
            const QString header = list->headerItem()->text(column);
            if (metrics.horizontalAdvance(header) + 8 > list->columnWidth(column)) {
                misfits << QStringLiteral("header \"%1\" is wider than its column").arg(header);
            }
        }
        for (int row = 0; row < list->rowTotal(); ++row) {
            const int height = list->visualRect(list->model()->index(row, 0)).height();
            for (int column = 0; column < list->columnTotal(); ++column) {
                const QString text = list->cellText(row, column);
                // The grid line takes the row's last pixel, and glyphs of two rows must not touch.
                if (LineHeight(list->font(), text) + 2 > height) {
                    misfits << QStringLiteral("row %1 is %2 high, \"%3\" needs %4")
                                   .arg(row)
                                   .arg(height)
                                   .arg(text)
                                   .arg(LineHeight(list->font(), text) + 2);
                }
                const bool usersText = column == 0 || column == list->columnTotal() - 1;
                const int image = list->DrawsRowImage() && column == 1 ? 12 : 0;
                if (!usersText && metrics.horizontalAdvance(text) + image + 4 > list->columnWidth(column)) {
                    misfits << QStringLiteral("\"%1\" is wider than its column").arg(text);
                }
            }
        }
    }
    return misfits;
}

// The controls whose text does not fit, one line each.
QStringList Misfits(QWidget& window) {
    QStringList misfits;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Paths and names of any length are elided on purpose; message boxes lay their labels out.
        if (qobject_cast<ui::ElidedLabel*>(label) != nullptr || !label->isVisibleTo(&window) ||
            label->text().isEmpty() || qobject_cast<QMessageBox*>(&window) != nullptr) {
            continue;
        }
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, label->text());
        if (need.width() > room.width() || need.height() > room.height()) {
            misfits << Describe(*label, label->text()) + QStringLiteral(" needs %1x%2, has %3x%4")
                                                             .arg(need.width())
                                                             .arg(need.height())
                                                             .arg(room.width())
                                                             .arg(room.height());
        }
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (box->isVisibleTo(&window) && box->fontMetrics().horizontalAdvance(box->title()) + 16 > box->width()) {
            misfits << Describe(*box, box->title());
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) {
            continue;
        }
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        const bool indicator = qobject_cast<QRadioButton*>(button) != nullptr || qobject_cast<QCheckBox*>(button);
        const int need = indicator ? button->sizeHint().width() : button->fontMetrics().horizontalAdvance(text) + 8;
        if (need > button->width()) {
            misfits << Describe(*button, text) + QStringLiteral(" needs %1, has %2").arg(need).arg(button->width());
        }
    }
    return misfits;
}

// The face a desktop in the language gives the programs, fontconfig's first sans-serif for it, at the
// application's size. A Japanese face has narrower Latin letters, and so narrower dialog units, while its
// kana and kanji are as wide as in any face: texts that fit in another face run out of their rectangles.
class ScopedDesktopFace {
public:
    explicit ScopedDesktopFace(int languageId) : saved_(QApplication::font()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(languageId == 1041 ? "ja" : "en"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* family = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
            QFont face = saved_;
            face.setFamilies({QString::fromUtf8(reinterpret_cast<const char*>(family))});
            QApplication::setFont(face);
        }
        if (match != nullptr) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    ~ScopedDesktopFace() { QApplication::setFont(saved_); }
    ScopedDesktopFace(const ScopedDesktopFace&) = delete;
    ScopedDesktopFace& operator=(const ScopedDesktopFace&) = delete;

private:
    QFont saved_;
};

class TextFitTest : public UiTest, public ::testing::WithParamInterface<int> {};

TEST_P(TextFitTest, EveryDialogsTextsFit) {
    ui::ScopedStringLanguage language(GetParam());
    const ScopedDesktopFace face(GetParam());
    const platform::ScopedCodePages japanese(932, 932);
    PutGroupsToShow();
    for (const DialogEntry& entry : DialogsToFit()) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<QWidget> window = entry.make();
        auto* dialog = qobject_cast<ui::KestrumDialog*>(window.get());
        ASSERT_NE(dialog, nullptr);
        QStringList misfits;
        RunWith(*dialog, [&](ui::KestrumDialog& d) {
            misfits = Misfits(d) + OnGroupFrames(d) + KeyListMisfits(d);
            if (CaptionWidth(d) + kTitleBarRoom > d.width()) {
                misfits << QStringLiteral("caption \"%1\" is wider than the dialog").arg(d.windowTitle());
            }
            CloseBox(d);
        });
        EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
    }
    core::ClearGroupTable();
}

TEST_P(TextFitTest, MessageBoxesShowTheirWholeCaption) {
    ui::ScopedStringLanguage language(GetParam());
    const ScopedDesktopFace face(GetParam());
    for (const DialogEntry& entry : MessageBoxesToFit()) {
        std::unique_ptr<QWidget> box = entry.make();
        box->show();
        box->adjustSize();
        const int need = CaptionWidth(*box) + kTitleBarRoom;
        EXPECT_GE(box->width(), need) << box->windowTitle().toStdString();
        box->close();
    }
}

// The temporary view's caption is the longest ("... temporary view in progress"); any dialog whose caption
// is wider than itself grows to show it, its controls moving along to stay centred.
TEST_F(UiTest, ACaptionWiderThanItsDialogWidensItAndKeepsTheControlsCentred) {
    class Narrow : public ui::KestrumDialog {
    public:
        Narrow() : KestrumDialog(151, 100, 40, Keys::Standard) {
            AddStatic(1, QStringLiteral("text"), QRect(10, 10, 80, 10));
        }
        void Caption(const QString& text) { SetCaptionText(text); }
    };
    Narrow dialog;
    QWidget* label = dialog.findChild<QWidget*>(QStringLiteral("1"));
    const int rightMargin = dialog.width() - label->geometry().right();
    const int leftMargin = label->x();
    dialog.Caption(ui::TemplateText(151, "caption"));
    EXPECT_GE(dialog.width(), CaptionWidth(dialog) + kTitleBarRoom);
    EXPECT_LE(std::abs((label->x() - leftMargin) - (dialog.width() - label->geometry().right() - rightMargin)), 1);
}

// A template too narrow for a text in the face on show widens as a whole when it opens: the text fits and
// the controls keep their order and gaps; a template whose texts fit keeps its size.
TEST_F(UiTest, ADialogTooNarrowForItsTextsWidensWithItsControls) {
    class Template : public ui::KestrumDialog {
    public:
        explicit Template(const QString& text) : KestrumDialog(151, 120, 40, Keys::Standard) {
            AddStatic(1, text, QRect(10, 10, 60, 10));
            AddButton(2, QStringLiteral("OK"), QRect(75, 10, 35, 14), true);
        }
    };
    const QString fitting = QStringLiteral("fits");
    const QString tooLong = QStringLiteral("キーとファイルはお使いのコンピューターの中だけに保存されます。");
    for (const QString& text : {fitting, tooLong}) {
        Template dialog(text);
        const QSize size = dialog.size();
        QWidget* label = dialog.control(1);
        QWidget* button = dialog.control(2);
        const int gap = button->x() - label->geometry().right();
        ASSERT_TRUE(dialog.RunInit());
        EXPECT_EQ(dialog.width() > size.width(), text == tooLong);
        EXPECT_EQ(dialog.height(), size.height());
        EXPECT_TRUE(Misfits(dialog).isEmpty()) << Misfits(dialog).join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(button->x() - label->geometry().right(), gap);
        EXPECT_LE(button->geometry().right(), dialog.width());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::Values(1041, 1033),
                         [](const auto& info) { return info.param == 1041 ? "Japanese" : "English"; });

} // namespace
} // namespace kestrum::test

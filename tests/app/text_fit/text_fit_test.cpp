// Every dialog and message box, in Japanese and in English: each static text, group title and button
// label fits the rectangle it is given, measured with the control's own font. A text that wraps past its
// height or runs past its width is cut off for the user (a warning without its last words).
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <gtest/gtest.h>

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

class TextFitTest : public UiTest, public ::testing::WithParamInterface<int> {};

TEST_P(TextFitTest, EveryDialogsTextsFit) {
    ui::ScopedStringLanguage language(GetParam());
    for (const DialogEntry& entry : DialogsToFit()) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<QWidget> window = entry.make();
        auto* dialog = qobject_cast<ui::KestrumDialog*>(window.get());
        ASSERT_NE(dialog, nullptr);
        QStringList misfits;
        RunWith(*dialog, [&](ui::KestrumDialog& d) {
            misfits = Misfits(d);
            if (d.fontMetrics().horizontalAdvance(d.windowTitle()) + kTitleBarRoom > d.width()) {
                misfits << QStringLiteral("caption \"%1\" is wider than the dialog").arg(d.windowTitle());
            }
            CloseBox(d);
        });
        EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(TextFitTest, MessageBoxesShowTheirWholeCaption) {
    ui::ScopedStringLanguage language(GetParam());
    for (const DialogEntry& entry : MessageBoxesToFit()) {
        std::unique_ptr<QWidget> box = entry.make();
        box->show();
        box->adjustSize();
        const int need = box->fontMetrics().horizontalAdvance(box->windowTitle()) + kTitleBarRoom;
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
    EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + kTitleBarRoom);
    EXPECT_LE(std::abs((label->x() - leftMargin) - (dialog.width() - label->geometry().right() - rightMargin)), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::Values(1041, 1033),
                         [](const auto& info) { return info.param == 1041 ? "Japanese" : "English"; });

} // namespace
} // namespace kestrum::test

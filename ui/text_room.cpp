/*
 * Measures how wide each direct child of a dialog must be to show its text whole. The largest
 * ratio of needed width to actual width becomes the dialog's factor. WidenForTexts then scales
 * every child's left and right edges, and the dialog's width, by that factor, capped at the
 * screen's available width.
 */
#include "ui/text_room.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui/elided_label.h"

namespace kestrum::ui {

namespace {

// Room a button's text needs beside its frame, and a group title beside the frame's corners.
constexpr int kButtonRoom = 8;
constexpr int kGroupTitleRoom = 16;

// The least width at which the static's text, wrapped as the static wraps it, stays within its height;
// its width on one line when no width holds it in that height.
int StaticTextWidth(const QLabel& label) {
    const QRect room = label.contentsRect();
    const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QFontMetrics metrics = label.fontMetrics();
    const auto fits = [&](int width) {
        // The huge height leaves the layout free to wrap, so the bounding rectangle reports the
        // height the wrapped text really needs at this width.
        const QRect need = metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, label.text());
        return need.width() <= width && need.height() <= room.height();
    };
    if (fits(room.width())) {
        return room.width();
    }
    int low = room.width();
    // High starts at the text's one-line width, and at least one pixel above low, so the search
    // range is never empty.
    int high = std::max(
        low + 1,
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), flags & ~int(Qt::TextWordWrap), label.text()).width());
    // If even the one-line width is too tall for the room, no width fits, and the one-line width
    // is returned.
    if (!fits(high)) {
        return high;
    }
    // Low never fits and high always does, and the range halves until the two are adjacent. For
    // example, low 100 and high 160 test 130, then 115 or 145, and so on.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (fits(middle) ? high : low) = middle;
    }
    return high;
}

// The width the control needs for its text, or its own width when it has no text to show.
int NeededWidth(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        if (qobject_cast<const ElidedLabel*>(label) != nullptr || label->text().isEmpty()) {
            return control.width();
        }
        // The label's frame and margins, its width minus its contents width, are added back to the
        // text width.
        return StaticTextWidth(*label) + control.width() - label->contentsRect().width();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
        return box->fontMetrics().horizontalAdvance(box->title()) + kGroupTitleRoom;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control);
        button != nullptr && !button->text().isEmpty()) {
        // The size hint of a check box or radio button includes its indicator as well as the text.
        if (qobject_cast<const QRadioButton*>(button) != nullptr || qobject_cast<const QCheckBox*>(button) != nullptr) {
            return button->sizeHint().width();
        }
        QString text = button->text();
        // Mnemonic ampersands are not drawn, so they are removed before the text is measured.
        text.remove(QLatin1Char('&'));
        return button->fontMetrics().horizontalAdvance(text) + kButtonRoom;
    }
    return control.width();
}

} // namespace

double TextWidthFactor(const QWidget& dialog) {
    double factor = 1;
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden and zero-width children are left out, which also avoids dividing by zero.
        if (control->isVisibleTo(&dialog) && !control->isWindow() && control->width() > 0) {
            // A control that needs 120 pixels at a width of 100 raises the factor to 1.2.
            factor = std::max(factor, double(NeededWidth(*control)) / control->width());
        }
    }
    return factor;
}

void WidenForTexts(QWidget& dialog) {
    double factor = TextWidthFactor(dialog);
    if (factor <= 1) {
        return;
    }
    if (const QScreen* screen = dialog.screen(); screen != nullptr && dialog.width() > 0) {
        // The cap is the screen's available width divided by the dialog's width, and never below
        // 1. With a 1000-pixel screen and an 800-pixel dialog, a factor of 1.5 becomes 1.25.
        factor = std::min(factor, std::max(1.0, double(screen->availableGeometry().width()) / dialog.width()));
    }
    const auto scaled = [factor](int x) { return int(std::ceil(x * factor)); };
    for (QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow()) {
            continue;
        }
        const QRect place = control->geometry();
        // Both edges go through the same rounding-up scale, so controls that shared an edge still
        // share it. At a factor of 1.2, a control at x 10 with width 50 moves to x 12 with width
        // 60.
        const int left = scaled(place.left());
        control->setGeometry(left, place.top(), scaled(place.left() + place.width()) - left, place.height());
    }
    // The height is kept, and the fixed size stops the layout from shrinking the dialog back.
    dialog.setFixedSize(scaled(dialog.width()), dialog.height());
}

} // namespace kestrum::ui

/*
 * A single-line label that draws its text cut to its width, and shows the whole text as a tool tip
 * only when it was cut.
 */
#include "ui/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace kestrum::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const {
    // The cut is recomputed from the current contents width on each call, so painting and the tool
    // tip agree after a resize.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn without mnemonic processing: "&" in a file name stays as it is.
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shownText());
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (shownText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
        }
        // Returning true consumes the tool-tip event, so QLabel's own tool-tip handling does not
        // run.
        return true;
    }
    return QLabel::event(event);
}

} // namespace kestrum::ui

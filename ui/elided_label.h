// A static text that ends a text too long for it in an ellipsis and shows ampersands as they are.
#pragma once

#include <QLabel>

namespace kestrum::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn in the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A cut text shows whole as the tool tip.
    bool event(QEvent* event) override;
};

} // namespace kestrum::ui

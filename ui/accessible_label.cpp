/*
 * Names a control after a label: the label's buddy becomes the control, and the control gets the
 * label's text without mnemonic marks as its accessible name.
 */
#include "ui/accessible_label.h"

#include <QLabel>

namespace kestrum::ui {

void NameAfterLabel(QLabel& label, QWidget& control) {
    label.setBuddy(&control);
    QString name = label.text();
    // "&&" is parked as \x01 so that "Save && &Quit" ends as "Save & Quit".
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    control.setAccessibleName(name.simplified());
}

} // namespace kestrum::ui

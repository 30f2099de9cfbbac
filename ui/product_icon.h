// The product's icon for the windows of every program: set once on the application, so that every
// dialog, message box and the drop target carry it in title bars, task switchers and panels.
#pragma once

#include <QIcon>

namespace kestrum::ui {

QIcon ProductIcon();

// Gives every window of the process the product's icon; after the QApplication is made.
void UseProductIcon();

} // namespace kestrum::ui

// Accessible names for the controls of a dialog: a control that takes input and has no name of its
// own is named by the nearest text before it in the dialog's control order, as the templates lay a
// label before each edit, list and tree, so that screen readers and keyboard users find it.
#pragma once

class QWidget;

namespace kestrum::ui {

void NameControlsByTheirLabels(QWidget& dialog);

} // namespace kestrum::ui

// What assistive technology needs of a dialog's controls beyond what Qt gives: a control that takes
// input and has no name of its own is named by the nearest text before it in the dialog's control
// order (the templates lay a label before each edit, list and tree), and a combo box takes the row
// chosen in its list through the accessibility tree as its choice.
#pragma once

class QWidget;

namespace kestrum::ui {

void PrepareForAssistiveTechnology(QWidget& dialog);

void NameControlsByTheirLabels(QWidget& dialog);
void FollowAccessibleComboChoices(QWidget& dialog);

} // namespace kestrum::ui

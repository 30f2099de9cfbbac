// Names a control after the label the user sees beside it, so that a screen reader (and a desktop test
// driving the program through the accessibility bus) finds it by that text.
#pragma once

class QLabel;
class QWidget;

namespace kestrum::ui {

// The label's buddy becomes the control, and the control's accessible name the label's text without its
// mnemonic marks.
void NameAfterLabel(QLabel& label, QWidget& control);

} // namespace kestrum::ui

// Room for a dialog's texts: a face whose Latin letters are narrow makes narrow dialog units, while its
// kana and kanji keep their width, so a template's controls can be too narrow for their texts. The dialog
// then widens, every control with it, by the least factor that shows each text whole.
#pragma once

class QWidget;

namespace kestrum::ui {

// The least factor (1 or more) by which the dialog's controls must widen for each to show its text: a
// static text within its height, a button, check box, radio button or group title on one line. Elided
// statics cut their texts on purpose and are left out.
double TextWidthFactor(const QWidget& dialog);

// Widens the dialog and its controls, places and widths alike, by that factor, never beyond the screen's
// width; heights stay.
void WidenForTexts(QWidget& dialog);

} // namespace kestrum::ui

// The colours of one cell of a key list, chosen from the row's state alone so that the choice can be
// checked without drawing.
#pragma once

#include <QRgb>

namespace kestrum::app {

inline constexpr QRgb kSelectedCellFill = qRgb(128, 128, 128);
inline constexpr QRgb kSelectedCellText = qRgb(255, 255, 255);
inline constexpr QRgb kExpiredRowText = qRgb(197, 197, 197);
inline constexpr QRgb kPassedDateText = qRgb(204, 153, 153);

// The desktop's colours of a window's background and text.
struct SystemColours {
    QRgb window = qRgb(255, 255, 255);
    QRgb windowText = qRgb(0, 0, 0);
};

struct CellColours {
    QRgb fill;
    QRgb text;
    friend bool operator==(const CellColours&, const CellColours&) = default;
};

// A selected row is grey with white text; a row whose two dates have both passed has pale text; the
// cell of column 2 shows a passed date A and that of column 3 a passed date B in a reddish tone.
CellColours ChooseCellColours(const SystemColours& system, bool selected, bool dateAValid, bool dateBValid, int column);

} // namespace kestrum::app

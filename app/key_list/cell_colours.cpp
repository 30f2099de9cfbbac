/*
 * Picks a cell's fill and text colour: selection sets the base pair, both dates passed make the
 * text pale, and a passed date in its own column turns it reddish.
 */
#include "app/key_list/cell_colours.h"

namespace kestrum::app {

namespace {

constexpr int kDateAColumn = 2;
constexpr int kDateBColumn = 3;

} // namespace

CellColours ChooseCellColours(const SystemColours& system, bool selected, bool dateAValid, bool dateBValid,
                              int column) {
    CellColours colours =
        selected ? CellColours{kSelectedCellFill, kSelectedCellText} : CellColours{system.window, system.windowText};
    if (!dateAValid && !dateBValid) {
        colours.text = kExpiredRowText;
    }
    // Checked last, so it wins over the pale text; for example date A passed in column 2 gives
    // reddish text even on a selected row.
    if ((column == kDateAColumn && !dateAValid) || (column == kDateBColumn && !dateBValid)) {
        colours.text = kPassedDateText;
    }
    return colours;
}

} // namespace kestrum::app

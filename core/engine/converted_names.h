// The report of an item whose names had to be converted: the item, the explaining string and the
// list of converted names, shown over the main window.
#pragma once

#include <string>

#include "core/engine/engine_ui.h"

namespace kestrum::core {

// Shows source, string stringId and names, then clears source and names: the report is given once.
void ShowConvertedNamesReport(EngineUi& ui, std::u16string& source, int stringId, std::u16string& names);

} // namespace kestrum::core

/*
 * Builds the report text before clearing source and names, so both are still in it, then shows it
 * over the main window.
 */
#include "core/engine/converted_names.h"

namespace kestrum::core {

void ShowConvertedNamesReport(EngineUi& ui, std::u16string& source, int stringId, std::u16string& names) {
    const std::u16string text = source + u"\n" + ui.Text(stringId) + u"\n\n\n" + names;
    source.clear();
    names.clear();
    ui.ShowConvertedNames(text, DialogRole::MainWindow);
}

} // namespace kestrum::core

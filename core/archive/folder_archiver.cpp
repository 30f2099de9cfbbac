/*
 * Joins the converted names into the text that ConvertedNames returns.
 */
#include "core/archive/folder_archiver.h"

namespace kestrum::core {

void FolderArchiver::BuildConvertedText() {
    convertedText.clear();
    // A single name stands alone; several each end with a newline.
    if (convertedNames.size() == 1) {
        convertedText = convertedNames.front();
        return;
    }
    for (const auto& name : convertedNames) {
        convertedText += name;
        convertedText += u'\n';
    }
}

} // namespace kestrum::core

/*
 * Checks that a group name and remark convert exactly to the thread code page before they are
 * stored, and warns the user when either cannot.
 */
#include "app/key_list/label_text.h"

#include <string>

#include "core/engine/engine_ui.h"
#include "ui/code_page_text.h"
#include "ui/message_boxes.h"

namespace kestrum::app {

bool AcceptStorableLabel(QWidget& owner, const QString& name, const QString& remark) {
    std::string bytes;
    // The byte output is not kept. If the name fails, the remark is not tried.
    if (ui::ToExactCodePageText(name.toStdU16String(), bytes) &&
        ui::ToExactCodePageText(remark.toStdU16String(), bytes)) {
        return true;
    }
    ui::MessageBoxes::Show(kStringUnstorableLabel, core::MB_OK | core::MB_ICONWARNING, core::kCaptionString, &owner);
    return false;
}

} // namespace kestrum::app

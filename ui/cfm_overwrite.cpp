/*
 * Builds the replace-existing-item dialog from template 130, with a text and two buttons; only the
 * caption is set when it opens.
 */
#include "ui/cfm_overwrite.h"

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kTemplate = 130;
constexpr int kCaption = 249;

} // namespace

CCfmOverwrite::CCfmOverwrite(QWidget* parent) : KestrumDialog(kTemplate, 187, 62, Keys::Standard, parent) {
    // Cancel is passed true, the default-button role, so Enter keeps the existing item.
    AddButton(core::IDCANCEL, TemplateText(kTemplate, core::IDCANCEL), QRect(98, 40, 50, 14), true);
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(42, 40, 50, 14), false);
    AddStatic(0, TemplateText(kTemplate, "text"), QRect(18, 9, 159, 28));
}

bool CCfmOverwrite::InitDialog() {
    SetCaptionString(kCaption);
    return true;
}

} // namespace kestrum::ui

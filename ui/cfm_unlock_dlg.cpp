/*
 * Builds the unlock-instead dialog from template 160, with two single-line texts and OK, passed
 * true as the default button, beside Cancel.
 */
#include "ui/cfm_unlock_dlg.h"

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kTemplate = 160;

} // namespace

CCfmUnlockDlg::CCfmUnlockDlg(QWidget* parent) : KestrumDialog(kTemplate, 193, 62, Keys::Standard, parent) {
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(44, 41, 50, 14), true);
    AddButton(core::IDCANCEL, TemplateText(kTemplate, core::IDCANCEL), QRect(101, 41, 50, 14), false);
    // Each line is an elided label, so text too long for its 170-unit width ends in an ellipsis
    // and shows whole as a tool tip.
    AddElidedStatic(0, TemplateText(kTemplate, "text1"), QRect(16, 8, 170, 10));
    AddElidedStatic(0, TemplateText(kTemplate, "text2"), QRect(16, 20, 170, 10));
}

bool CCfmUnlockDlg::InitDialog() {
    SetCaptionString(core::kCaptionString);
    return true;
}

} // namespace kestrum::ui

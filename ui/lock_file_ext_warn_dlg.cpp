#include "ui/lock_file_ext_warn_dlg.h"

#include <QLabel>

#include "core/engine/engine_ui.h"
#include "ui/elided_label.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kTemplate = 161;
constexpr int kFileName = 1058;

} // namespace

CLockFileExtWarnDlg::CLockFileExtWarnDlg(QWidget* parent) : KestrumDialog(kTemplate, 246, 79, Keys::Standard, parent) {
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(91, 58, 50, 14), true);
    // Only the file name may be cut (in the middle); the notice itself is shown whole.
    AddStatic(0, TemplateText(kTemplate, "label"), QRect(14, 7, 40, 8));
    AddElidedStatic(kFileName, QString(), QRect(56, 7, 183, 13));
    AddStatic(0, TemplateText(kTemplate, "text1"), QRect(21, 22, 220, 12));
    AddStatic(0, TemplateText(kTemplate, "text2"), QRect(21, 36, 220, 12));
}

bool CLockFileExtWarnDlg::InitDialog() {
    SetCaptionString(core::kCaptionString);
    static_cast<QLabel*>(control(kFileName))->setText(fileName_);
    return true;
}

} // namespace kestrum::ui

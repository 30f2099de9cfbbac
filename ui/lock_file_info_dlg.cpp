/*
 * Builds template 154 in its constructor: an OK button, two label texts, and two empty elided
 * texts for the file name and the group name. InitDialog sets the caption and fills those two
 * texts from the values given to the setters, so the setters must be called before the dialog
 * runs.
 */
#include "ui/lock_file_info_dlg.h"

#include <QLabel>

#include "core/engine/engine_ui.h"
#include "ui/elided_label.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kTemplate = 154;
constexpr int kFileName = 1058;
constexpr int kGroupName = 1059;

} // namespace

CLockFileInfoDlg::CLockFileInfoDlg(QWidget* parent) : KestrumDialog(kTemplate, 253, 62, Keys::Standard, parent) {
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(196, 44, 50, 14), true);
    AddElidedStatic(0, TemplateText(kTemplate, "fileLabel"), QRect(7, 11, 66, 8));
    AddElidedStatic(0, TemplateText(kTemplate, "keyLabel"), QRect(7, 28, 66, 8));
    AddElidedStatic(kFileName, QString(), QRect(76, 8, 170, 13));
    AddElidedStatic(kGroupName, QString(), QRect(76, 26, 170, 13));
}

bool CLockFileInfoDlg::InitDialog() {
    SetCaptionText(TemplateText(kTemplate, "caption"));
    static_cast<QLabel*>(control(kFileName))->setText(fileName_);
    static_cast<QLabel*>(control(kGroupName))->setText(groupName_);
    return true;
}

} // namespace kestrum::ui

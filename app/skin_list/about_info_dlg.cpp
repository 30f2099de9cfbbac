#include "app/skin_list/about_info_dlg.h"

#include <QLabel>

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::app {

namespace {

constexpr int kAboutTitleString = 245;

} // namespace

CAboutInfoDlg::CAboutInfoDlg(QWidget* parent) : KestrumDialog(kTemplate, 220, 90, Keys::Standard, parent) {
    using ui::TemplateText;
    AddStatic(1000, ui::LoadString(core::kCaptionString), QRect(10, 10, 200, 10));
    AddStatic(kVersionText, TemplateText(kTemplate, "version").arg(QStringLiteral(KESTRUM_VERSION_TEXT)),
              QRect(10, 24, 200, 10));
    AddStatic(1002, TemplateText(kTemplate, "maker1"), QRect(10, 40, 200, 10));
    AddStatic(1003, TemplateText(kTemplate, "maker2"), QRect(10, 52, 200, 10));
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(160, 70, 50, 14), true);
}

bool CAboutInfoDlg::InitDialog() {
    SetCaptionString(kAboutTitleString);
    ui::RestoreWindowRect(*this);
    return true;
}

void CAboutInfoDlg::OnDestroy() {
    ui::SaveWindowRectOf(*this);
}

} // namespace kestrum::app

/*
 * The about box shows four static lines and a default OK button: the product caption, the version,
 * and two maker lines. InitDialog sets the title and restores the saved window rectangle.
 * OnDestroy saves the rectangle back, so the box reopens where it was left.
 */
#include "app/skin_list/about_info_dlg.h"

#include <QLabel>

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::app {

namespace {

constexpr int kAboutTitleString = 245;

} // namespace

CAboutInfoDlg::CAboutInfoDlg(QWidget* parent) : KestrumDialog(kTemplate, 240, 90, Keys::Standard, parent) {
    using ui::TemplateText;
    AddStatic(1000, ui::LoadString(core::kCaptionString), QRect(10, 10, 220, 10));
    // arg() fills the lowest-numbered placeholder in the template's "version" text with the
    // build's version string.
    AddStatic(kVersionText, TemplateText(kTemplate, "version").arg(QStringLiteral(KESTRUM_VERSION_TEXT)),
              QRect(10, 24, 220, 10));
    AddStatic(1002, TemplateText(kTemplate, "maker1"), QRect(10, 40, 220, 10));
    AddStatic(1003, TemplateText(kTemplate, "maker2"), QRect(10, 52, 220, 10));
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(180, 70, 50, 14), true);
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

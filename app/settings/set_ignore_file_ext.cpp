/*
 * A one-field dialog that asks for a file extension. OK stays enabled only while
 * IsValidExtensionEntry accepts the text; this is checked once in InitDialog and again on every
 * edit. On IDOK the text is copied into extension_, and the caller reads it through extension()
 * once the dialog has ended.
 */
#include "app/settings/set_ignore_file_ext.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/engine/engine_ui.h"
#include "core/settings/ignore_list_text.h"
#include "core/settings/ignored_extension.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kTemplate = 159;
constexpr int kEdit = 1071;

} // namespace

CSetIgnoreFileExt::CSetIgnoreFileExt(QWidget* parent) : ui::KestrumDialog(kTemplate, 200, 72, Keys::Standard, parent) {
    AddStatic(0, ui::TemplateText(kTemplate, "text"), QRect(7, 7, 186, 24));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::number(kEdit));
    edit_->setGeometry(DluToPixels(QRect(7, 33, 186, 12)));
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(88, 52, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(143, 52, 50, 14), false);
    connect(edit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

bool CSetIgnoreFileExt::InitDialog() {
    SetCaptionString(core::kCaptionString);
    // The edit is capped at kMaxExtensionUnits, the same limit the ignore list works with, so no
    // longer text can be typed.
    edit_->setMaxLength(static_cast<int>(core::settings::kMaxExtensionUnits));
    edit_->setFocus();
    UpdateOk();
    return true;
}

void CSetIgnoreFileExt::UpdateOk() {
    // The text is converted to UTF-16 for the check, which is the form the ignore list stores.
    control(core::IDOK)->setEnabled(core::settings::IsValidExtensionEntry(edit_->text().toStdU16String()));
}

void CSetIgnoreFileExt::OnCommand(int id) {
    if (id == core::IDOK) {
        // The text is stored only on IDOK. After Cancel, extension() keeps its earlier value,
        // which is empty for a new dialog.
        extension_ = edit_->text();
    }
    KestrumDialog::OnCommand(id);
}

} // namespace kestrum::app

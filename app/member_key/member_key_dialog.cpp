/*
 * The shared base of the member-key dialogs. AddOutputRadios builds the Desktop and mail radios in
 * one button group whose ids are MemberKeyOutput values. RestoreOutputAndPlace checks the saved
 * radio, and OnDestroy saves the checked output and the window rectangle.
 */
#include "app/member_key/member_key_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

#include "app/member_key/member_key_output.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::app {

MemberKeyDialog::MemberKeyDialog(int templateId, int widthDlu, int heightDlu, QWidget* parent)
    : KestrumDialog(templateId, widthDlu, heightDlu, Keys::SwallowEnterEscape, parent) {
    SetCaptionText(ui::TemplateText(templateId, "caption"));
}

void MemberKeyDialog::AddOutputRadios(const QRect& boxDlu) {
    auto* box = new QGroupBox(ui::TemplateText(templateId(), "outputGroup"), this);
    box->setGeometry(DluToPixels(boxDlu));
    outputs_ = new QButtonGroup(this);
    const std::pair<int, int> radios[] = {{kDesktopRadio, kOutputDesktop}, {kMailRadio, kOutputMail}};
    // Below the box's title, where its frame line runs.
    int top = boxDlu.y() + 12;
    for (const auto& [id, output] : radios) {
        auto* radio = new QRadioButton(ui::TemplateText(templateId(), id), this);
        radio->setObjectName(QString::number(id));
        radio->setGeometry(DluToPixels(QRect(boxDlu.x() + 7, top, boxDlu.width() - 14, 10)));
        // The button id is the output value, so checkedId maps straight to a MemberKeyOutput.
        outputs_->addButton(radio, output);
        top += 12;
    }
}

int MemberKeyDialog::output() const {
    // With no radio checked, checkedId gives -1, which falls to the Desktop.
    return outputs_->checkedId() == kOutputMail ? kOutputMail : kOutputDesktop;
}

void MemberKeyDialog::RestoreOutputAndPlace() {
    // Needs AddOutputRadios first, because outputs_ is null until then. ReadMemberKeyOutput gives
    // only 0 or 1, and both have a button.
    outputs_->button(ReadMemberKeyOutput())->setChecked(true);
    ui::RestoreWindowRect(*this);
}

void MemberKeyDialog::OnDestroy() {
    // Reads output() while the radios still exist, so the checked choice is what gets saved.
    ui::SaveWindowRectOf(*this);
    WriteMemberKeyOutput(output());
}

} // namespace kestrum::app

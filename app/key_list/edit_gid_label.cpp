/*
 * Builds and runs the group name-and-remark dialog. AddLabelEdits lays out the two labelled edits
 * in dialog units, the constructor adds OK and Cancel and routes the edits' and the dialog's own
 * events through eventFilter, InitDialog fills the edits from name and remark, and OnCommand
 * checks the changed texts before copying them back. The public name and remark fields are
 * therefore both input and output and must be set before the dialog runs.
 */
#include "app/key_list/edit_gid_label.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "app/key_list/label_text.h"
#include "app/key_list/typing_limit.h"
#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kCaptionString = 157;

QLineEdit* AddEdit(QWidget& dialog, int id, const QRect& pixels) {
    auto* edit = new QLineEdit(&dialog);
    // The object name carries the control number as text.
    edit->setObjectName(QString::number(id));
    edit->setGeometry(pixels);
    return edit;
}

} // namespace

// Positions are given in dialog units and converted to pixels by the dialog; the label texts come
// from the template's string entries.
LabelEdits AddLabelEdits(ui::KestrumDialog& dialog, int templateId) {
    auto* nameLabel = new QLabel(ui::TemplateText(templateId, "nameLabel"), &dialog);
    nameLabel->setGeometry(dialog.DluToPixels(QRect(7, 9, 48, 10)));
    QLineEdit* name = AddEdit(dialog, CEditGidLabel::kNameEdit, dialog.DluToPixels(QRect(58, 7, 218, 12)));
    auto* remarkLabel = new QLabel(ui::TemplateText(templateId, "remarkLabel"), &dialog);
    remarkLabel->setGeometry(dialog.DluToPixels(QRect(7, 27, 48, 10)));
    QLineEdit* remark = AddEdit(dialog, CEditGidLabel::kRemarkEdit, dialog.DluToPixels(QRect(58, 25, 218, 12)));
    return {name, remark};
}

CEditGidLabel::CEditGidLabel(QWidget* parent) : ui::KestrumDialog(kTemplate, 283, 66, Keys::Standard, parent) {
    const LabelEdits edits = AddLabelEdits(*this, kTemplate);
    nameEdit_ = edits.name;
    remarkEdit_ = edits.remark;
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(170, 45, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(226, 45, 50, 14), false);
    nameEdit_->installEventFilter(this);
    remarkEdit_->installEventFilter(this);
    installEventFilter(this);
}

bool CEditGidLabel::InitDialog() {
    SetCaptionString(kCaptionString);
    nameEdit_->setText(name);
    remarkEdit_->setText(remark);
    // A stored name may be longer than one can type; it stays whole unless the user shortens it.
    LimitTyping(*nameEdit_, kNameLimit);
    LimitTyping(*remarkEdit_, kRemarkLimit);
    // The name edit gets the focus first.
    nameEdit_->setFocus();
    return true;
}

void CEditGidLabel::OnCommand(int id) {
    if (id == core::IDOK) {
        // Only a text the user changed is checked: one left as it was keeps its stored bytes.
        const QString typedName = nameEdit_->text();
        const QString typedRemark = remarkEdit_->text();
        // An unchanged text is passed as an empty string, so it is not checked; when the check
        // fails the dialog stays open and name and remark keep their old values.
        if (!AcceptStorableLabel(*this, typedName != name ? typedName : QString(),
                                 typedRemark != remark ? typedRemark : QString())) {
            return;
        }
        // Copied only after the check has passed, then the base handles IDOK like any other
        // command.
        name = typedName;
        remark = typedRemark;
    }
    KestrumDialog::OnCommand(id);
}

void CEditGidLabel::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed here and never reaches the base, so it does not cancel the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Ctrl+A takes the whole text of the focused edit instead of being left to the base.
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAllOfFocusedEdit();
        event->accept();
        return;
    }
    KestrumDialog::keyPressEvent(event);
}

bool CEditGidLabel::eventFilter(QObject* watched, QEvent* event) {
    // A double click takes the whole text, not one word.
    if (event->type() == QEvent::MouseButtonDblClick) {
        SelectAllOfFocusedEdit();
        // Returning true consumes the double click, so the edit's own word selection never runs.
        return true;
    }
    // Not the base's filter: that one swallows Enter, which confirms here.
    return QDialog::eventFilter(watched, event);
}

void CEditGidLabel::SelectAllOfFocusedEdit() {
    // Does nothing when neither edit has the focus, for example when a button has it.
    for (QLineEdit* edit : {nameEdit_, remarkEdit_}) {
        if (focusWidget() == edit) {
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
}

} // namespace kestrum::app

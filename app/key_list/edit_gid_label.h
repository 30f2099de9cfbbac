// CEditGidLabel: the new name and remark of a group. Escape does nothing, Enter confirms, and Ctrl+A or
// a double click selects the whole text of the edit that has the focus.
#pragma once

#include <QString>

#include "ui/kestrum_dialog.h"

class QLineEdit;

namespace kestrum::app {

class CEditGidLabel : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 134;
    static constexpr int kNameEdit = 1002;
    static constexpr int kRemarkEdit = 1014;
    static constexpr int kNameLimit = 23;
    static constexpr int kRemarkLimit = 128;

    explicit CEditGidLabel(QWidget* parent = nullptr);

    // Set before the dialog runs; after IDOK the texts of the two edits.
    QString name;
    QString remark;

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectAllOfFocusedEdit();

    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* remarkEdit_ = nullptr;
};

// The two edits of the name-and-remark dialogs (134 and 180), each after the label that names it.
struct LabelEdits {
    QLineEdit* name;
    QLineEdit* remark;
};
LabelEdits AddLabelEdits(ui::KestrumDialog& dialog, int templateId);

} // namespace kestrum::app

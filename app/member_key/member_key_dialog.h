// What the two member-key dialogs share: the output radios (Desktop or e-mail) kept in Default grpPos, the
// shared window rectangle, and Enter and Escape swallowed so that only the close button ends them.
#pragma once

#include "ui/kestrum_dialog.h"

class QButtonGroup;

namespace kestrum::app {

class MemberKeyDialog : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kDesktopRadio = 1009;
    static constexpr int kMailRadio = 1010;
    static constexpr int kAdministratorButton = 1076;
    static constexpr int kMemberKeyButton = 1077;

    MemberKeyDialog(int templateId, int widthDlu, int heightDlu, QWidget* parent);

    // MemberKeyOutput of the checked radio.
    int output() const;

protected:
    // The group box with the two radios.
    void AddOutputRadios(const QRect& boxDlu);
    // Call from InitDialog: the radio from grpPos, the window to the shared rectangle.
    void RestoreOutputAndPlace();
    // grpPos and the rectangle are written however the dialog ends.
    void OnDestroy() override;

private:
    QButtonGroup* outputs_ = nullptr;
};

} // namespace kestrum::app

// DUzodOdeRevivo: the name and remark of a new group. OK makes the group; an empty name is refused and the
// dialog stays open, a full table is reported and the dialog ends.
#pragma once

#include "ui/kestrum_dialog.h"

class QLineEdit;

namespace kestrum::app {

class DUzodOdeRevivo : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 180;

    explicit DUzodOdeRevivo(QWidget* parent = nullptr);

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;

private:
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* remarkEdit_ = nullptr;
};

} // namespace kestrum::app

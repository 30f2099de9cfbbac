// CSelectMultiFileProc: locked and plain items were selected together; lock them, unlock them,
// or do nothing. Enter and Escape do nothing here.
#pragma once

#include "ui/kestrum_dialog.h"

namespace kestrum::ui {

class CSelectMultiFileProc : public KestrumDialog {
    Q_OBJECT

public:
    explicit CSelectMultiFileProc(QWidget* parent = nullptr);

    // The choice word after the run: 0 lock, 1 unlock, 2 nothing (MixedActionChoice).
    int choice() const { return choice_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;

private:
    int choice_ = 0;
};

} // namespace kestrum::ui

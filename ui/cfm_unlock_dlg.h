// CCfmUnlockDlg: several locked files cannot be viewed at once; IDOK (1) unlocks them instead.
#pragma once

#include "ui/kestrum_dialog.h"

namespace kestrum::ui {

class CCfmUnlockDlg : public KestrumDialog {
    Q_OBJECT

public:
    explicit CCfmUnlockDlg(QWidget* parent = nullptr);

protected:
    bool InitDialog() override;
};

} // namespace kestrum::ui

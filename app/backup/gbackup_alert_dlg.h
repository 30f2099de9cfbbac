// CGbackupAlertDlg: the warning before a key bundle replaces every group; IDOK goes on.
#pragma once

#include "ui/kestrum_dialog.h"

namespace kestrum::app {

class CGbackupAlertDlg : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 181;
    static constexpr int kWarning = 1035;

    explicit CGbackupAlertDlg(QWidget* parent = nullptr);
};

} // namespace kestrum::app

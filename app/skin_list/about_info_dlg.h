// CAboutInfoDlg: the about box (/verinfo): product name, version and who made it.
#pragma once

#include "ui/kestrum_dialog.h"

namespace kestrum::app {

class CAboutInfoDlg final : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 153;
    static constexpr int kVersionText = 1001;

    explicit CAboutInfoDlg(QWidget* parent = nullptr);

protected:
    bool InitDialog() override;
    void OnDestroy() override;
};

} // namespace kestrum::app

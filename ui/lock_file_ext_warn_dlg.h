// CLockFileExtWarnDlg: the item's extension is on the list of extensions never to lock, so the
// item is skipped; shows its file name.
#pragma once

#include <QString>

#include "ui/kestrum_dialog.h"

namespace kestrum::ui {

class CLockFileExtWarnDlg : public KestrumDialog {
    Q_OBJECT

public:
    explicit CLockFileExtWarnDlg(QWidget* parent = nullptr);

    // The item's last path part; set before the dialog runs.
    void setFileName(const QString& fileName) { fileName_ = fileName; }

protected:
    bool InitDialog() override;

private:
    QString fileName_;
};

} // namespace kestrum::ui

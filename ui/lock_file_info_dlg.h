// CLockFileInfoDlg: the file name of a locked file and the name of the group that opens it
// (from FindGroupNameForFile).
#pragma once

#include <QString>

#include "ui/kestrum_dialog.h"

namespace kestrum::ui {

class CLockFileInfoDlg : public KestrumDialog {
    Q_OBJECT

public:
    explicit CLockFileInfoDlg(QWidget* parent = nullptr);

    // Set before the dialog runs.
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    void setLockedPath(const QString& path) { lockedPath_ = path; }
    void setGroupName(const QString& name) { groupName_ = name; }
    const QString& lockedPath() const { return lockedPath_; }

protected:
    bool InitDialog() override;

private:
    QString fileName_;
    QString lockedPath_;
    QString groupName_;
};

} // namespace kestrum::ui

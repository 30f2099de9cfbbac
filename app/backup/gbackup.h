// CGbackup: the choice between making a key bundle of chosen groups and loading one in place of every group.
#pragma once

#include "ui/kestrum_dialog.h"

namespace kestrum::app {

class CGbackup : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 176;
    static constexpr int kMakeBundle = 1108;
    static constexpr int kLoadBundle = 1109;
    static constexpr int kBundleLoaded = 1;
    static constexpr int kSaveDialogClosed = 0;

    explicit CGbackup(QWidget* parent = nullptr);

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
};

// Runs the dialog: kBundleLoaded when a bundle replaced the groups (the caller fills its list again),
// kSaveDialogClosed after the save dialog, IDCANCEL from the close box.
int RunGbackup();

} // namespace kestrum::app

// CCfmDelGroup: asks before a group is removed. Cancel has the focus, so Enter keeps the group.
#pragma once

#include <QString>

#include "ui/kestrum_dialog.h"

namespace kestrum::app {

class CCfmDelGroup : public ui::KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 131;
    static constexpr int kMessage = 1000;

    explicit CCfmDelGroup(QWidget* parent = nullptr);

    // Set before the dialog runs.
    QString message;

protected:
    bool InitDialog() override;
};

} // namespace kestrum::app

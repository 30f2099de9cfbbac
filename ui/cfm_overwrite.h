// CCfmOverwrite: may an existing file or folder of the same name be replaced? IDOK (1) replaces;
// Cancel, the default button, as well as Enter, Escape and the close box keep it (2).
#pragma once

#include "ui/kestrum_dialog.h"

namespace kestrum::ui {

class CCfmOverwrite : public KestrumDialog {
    Q_OBJECT

public:
    explicit CCfmOverwrite(QWidget* parent = nullptr);

protected:
    bool InitDialog() override;
};

} // namespace kestrum::ui

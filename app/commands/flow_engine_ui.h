// The engine UI of the item commands: every dialog they and the engines show runs as the current dialog,
// so that the screen-saver watch can end it, and none as the main window, whose end would silence every
// later dialog of the run (a converted-names report in the middle of a loop, for one).
#pragma once

#include "ui/qt_engine_ui.h"

namespace kestrum::app {

class FlowEngineUi : public ui::QtEngineUi {
public:
    using ui::QtEngineUi::QtEngineUi;

    int ConfirmOverwrite() override;
    void ShowConvertedNames(const std::u16string& text, core::DialogRole role) override;
    int ConfirmUnlockInstead() override;
    void WarnIgnoredExtension(const std::u16string& fileName, core::DialogRole role) override;
    int ChooseMixedAction(core::DialogRole role) override;
};

} // namespace kestrum::app

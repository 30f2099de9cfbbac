// The item commands' engine UI: the dialogs of a flow, the converted-names report among them, are the
// current dialog while shown and never the main window, so closing one does not end the run.
#include "app/commands/flow_engine_ui.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "tests/ui/ui_test_support.h"
#include "ui/modal_runner.h"

namespace kestrum::test {
namespace {

struct Roles {
    std::uint64_t current = 0;
    std::uint64_t main = 0;
};

class FlowEngineUiTest : public UiTest {};

TEST_F(FlowEngineUiTest, EveryFlowDialogIsTheCurrentDialogAndTheRunGoesOn) {
    app::FlowEngineUi flowUi;
    struct Case {
        const char* name;
        int button;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"converted names", core::IDOK,
         [&] { flowUi.ShowConvertedNames(u"/docs/a\nfirst\nsecond\n\n\nname", core::DialogRole::MainWindow); }},
        {"extension warning", core::IDOK, [&] { flowUi.WarnIgnoredExtension(u"a.txt", core::DialogRole::MainWindow); }},
        {"overwrite", core::IDCANCEL, [&] { flowUi.ConfirmOverwrite(); }},
        {"unlock instead", core::IDCANCEL, [&] { flowUi.ConfirmUnlockInstead(); }},
        {"mixed choice", 1062, [&] { flowUi.ChooseMixedAction(core::DialogRole::Plain); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto roles = std::make_shared<Roles>();
        OnNextModal([roles, button = c.button](QWidget& dialog) {
            roles->current = ui::ModalRunner::CurrentDialogId();
            roles->main = ui::ModalRunner::MainWindowId();
            ClickControl(dialog, button);
        });
        c.show();
        EXPECT_NE(roles->current, 0u);
        EXPECT_EQ(roles->main, 0u);
        EXPECT_FALSE(ui::ModalRunner::QuitRequested());
    }
}

} // namespace
} // namespace kestrum::test

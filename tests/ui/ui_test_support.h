// What the ui tests share: one QApplication for the whole executable (offscreen unless told
// otherwise), a fixture that starts every case as a fresh run of a fresh user, and a way to act
// on a modal dialog while its loop runs.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/engine/engine_ui.h"
#include "tests/support/fresh_user.h"

namespace kestrum::ui {
class KestrumDialog;
}

namespace kestrum::test {

class UiTest : public FreshUserTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Runs the dialog with ModalRunner and performs `action` once its modal loop runs. A dialog still
// open long after the action ends with kHangGuard, so a test fails instead of hanging.
inline constexpr int kHangGuard = -99;
int RunWith(ui::KestrumDialog& dialog, const std::function<void(ui::KestrumDialog&)>& action,
            core::DialogRole role = core::DialogRole::Plain);

// Once a modal window is active (a message box, a progress dialog), performs `action` on it.
void OnNextModal(const std::function<void(QWidget&)>& action);

// Key presses as the user makes them: to the widget that has the focus in that window.
void PressKey(QWidget& window, int key);
// The button with this control id (objectName) in the window, clicked.
void ClickControl(QWidget& window, int id);
// The close box.
void CloseBox(QWidget& window);

} // namespace kestrum::test

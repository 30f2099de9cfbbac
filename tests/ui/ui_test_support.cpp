/*
 * Sets up one QApplication for the whole test executable through a gtest global environment, and
 * resets the modal runner's quit state and the scripted message boxes and file dialogs before and
 * after every case. The other functions drive dialogs from timers. RunWith queues the action and a
 * hang guard on the dialog before entering ModalRunner::Run, so both fire from inside the modal
 * loop. OnNextModal polls for the active modal window, since the window it waits for appears only
 * after the caller's own loop has started.
 */
#include "tests/ui/ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "ui/file_dialogs.h"
#include "ui/kestrum_dialog.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"

namespace kestrum::test {

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A platform already named in the environment is kept; otherwise offscreen lets the tests
        // run without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QApplication keeps referring to argc and argv while it lives, which is why they are
        // members here rather than locals.
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    // Nine chars: the eight letters plus the terminating null.
    char name_[9] = "ui_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

// Registered during static initialization, so the application exists before any test runs; gtest
// takes ownership of the environment object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

constexpr int kHangGuardMilliseconds = 20000;
constexpr int kPollMilliseconds = 5;

} // namespace

void UiTest::SetUp() {
    ui::ModalRunner::ClearQuit();
    ui::MessageBoxes::Reset();
    ui::FileDialogs::Reset();
}

void UiTest::TearDown() {
    ui::ModalRunner::ClearQuit();
    ui::MessageBoxes::Reset();
    ui::FileDialogs::Reset();
}

int RunWith(ui::KestrumDialog& dialog, const std::function<void(ui::KestrumDialog&)>& action, core::DialogRole role) {
    // A zero-delay timer fires only once an event loop runs, so the action executes inside
    // ModalRunner::Run's loop; the lambda holds its own copy of the action.
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    // After 20000 ms, a dialog that is still visible is ended with done(kHangGuard) rather than
    // left waiting.
    QTimer::singleShot(kHangGuardMilliseconds, &dialog, [&dialog] {
        if (dialog.isVisible()) {
            dialog.done(kHangGuard);
        }
    });
    return ui::ModalRunner::Run(dialog, role);
}

void OnNextModal(const std::function<void(QWidget&)>& action) {
    auto* poll = new QTimer;
    poll->setInterval(kPollMilliseconds);
    // The count is shared so that it carries over between timeouts; with 5 ms polls, giving up
    // happens on poll 4001, when 4001 * 5 first exceeds 20000.
    auto polls = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, action, polls] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            poll->stop();
            // deleteLater rather than delete, because the timer is emitting the very signal being
            // handled.
            poll->deleteLater();
            action(*modal);
        } else if (++*polls * kPollMilliseconds > kHangGuardMilliseconds) {
            // No modal window came: give up so that a later test's window is not acted on.
            ADD_FAILURE() << "no modal window appeared";
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

void PressKey(QWidget& window, int key) {
    QWidget* target = QApplication::focusWidget();
    // With no focus, or focus inside another window, the key goes to the window itself and never
    // to an unrelated window.
    if (target == nullptr || target->window() != &window) {
        target = &window;
    }
    QTest::keyClick(target, static_cast<Qt::Key>(key));
}

void ClickControl(QWidget& window, int id) {
    // Controls are found by an objectName that holds the numeric id, so id 12 is looked up as
    // "12".
    auto* button = window.findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

void CloseBox(QWidget& window) {
    window.close();
}

} // namespace kestrum::test

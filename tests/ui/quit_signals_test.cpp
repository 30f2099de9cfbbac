// SIGTERM and SIGHUP reach the event loop instead of ending the process, and while a dialog keeps its
// own handling inside a program's, the dialog's runs; the program's comes back after it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/ui/ui_test_support.h"
#include "ui/quit_signals.h"

namespace kestrum::test {
namespace {

// Works the event loop until `done` or five seconds have passed.
bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

TEST_F(UiTest, TheNewestHandlingTakesTheSignalAndTheOuterOneComesBack) {
    int program = 0;
    int dialog = 0;
    const ui::QuitSignals outer([&program] { ++program; });
    {
        const ui::QuitSignals inner([&dialog] { ++dialog; });
        ::raise(SIGTERM);
        EXPECT_TRUE(ProcessUntil([&] { return dialog == 1; }));
    }
    ::raise(SIGHUP);
    EXPECT_TRUE(ProcessUntil([&] { return program == 1; }));
    EXPECT_EQ(dialog, 1);
}

} // namespace
} // namespace kestrum::test

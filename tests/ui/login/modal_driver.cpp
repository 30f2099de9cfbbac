/*
 * Drives modal dialogs from a 5 ms timer. Each tick takes the active modal widget, notes it and
 * runs the first-show hook the first time it appears, then hands it to the next queued step. The
 * timer runs from construction to destruction. The driver must therefore be built before the call
 * that opens the dialogs and live until that call returns. The free functions build steps that
 * find edits by their numeric object name and then type or press buttons.
 */
#include "tests/ui/login/modal_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/kestrum_dialog.h"

namespace kestrum::test {

namespace {

constexpr int kPollMilliseconds = 5;

} // namespace

ModalDriver::ModalDriver() {
    timer_.setInterval(kPollMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
}

ModalDriver::~ModalDriver() {
    timer_.stop();
}

ModalDriver& ModalDriver::Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

std::vector<int> ModalDriver::seenTemplates() const {
    std::vector<int> ids;
    for (const SeenDialog& dialog : seen_) {
        ids.push_back(dialog.templateId);
    }
    return ids;
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    auto* dialog = qobject_cast<ui::KestrumDialog*>(modal);
    // A KestrumDialog is told apart by its window id and any other widget by its address. Because
    // lastWindow_ starts at 0, the first dialog seen is always new.
    const std::uint64_t id = dialog != nullptr ? dialog->windowId() : reinterpret_cast<std::uintptr_t>(modal);
    if (id != lastWindow_) {
        lastWindow_ = id;
        seen_.push_back({dialog != nullptr ? dialog->templateId() : 0, modal->pos()});
        if (onFirstShow_) {
            onFirstShow_(*modal);
        }
    }
    if (steps_.empty()) {
        ADD_FAILURE() << "a dialog showed with no step left for it";
        if (auto* window = qobject_cast<QDialog*>(modal)) {
            window->done(kHangGuard);
        }
        return;
    }
    // Each tick uses up one step even if the dialog stays open. A step that leaves the dialog open
    // lets the next tick run the following step on that same window.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(*modal);
}

void TypeInto(QWidget& window, int editId, const QString& text) {
    auto* edit = window.findChild<QLineEdit*>(QString::number(editId));
    ASSERT_NE(edit, nullptr) << "no edit " << editId;
    edit->setText(text);
}

ModalDriver::Step Type(int editId, const QString& text) {
    return [editId, text](QWidget& window) { TypeInto(window, editId, text); };
}

ModalDriver::Step Click(int buttonId) {
    return [buttonId](QWidget& window) { ClickControl(window, buttonId); };
}

ModalDriver::Step Enter(int editId, const QString& text) {
    return [editId, text](QWidget& window) {
        TypeInto(window, editId, text);
        ClickControl(window, 1);
    };
}

ModalDriver::Step EnterTwice(int firstId, const QString& first, int secondId, const QString& second) {
    return [=](QWidget& window) {
        TypeInto(window, firstId, first);
        TypeInto(window, secondId, second);
        ClickControl(window, 1);
    };
}

} // namespace kestrum::test

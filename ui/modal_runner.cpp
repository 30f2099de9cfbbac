#include "ui/modal_runner.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <vector>

#include "ui/kestrum_dialog.h"

namespace kestrum::ui {

namespace {

struct ActiveModal {
    QPointer<QDialog> window;
    std::function<void()> endForQuit;
};

// Read by the screen-saver watch thread, hence atomic.
std::atomic<bool> quitRequested{false};
std::atomic<bool> terminationRequested{false};
std::atomic<std::uint64_t> mainWindowId{0};
std::atomic<std::uint64_t> currentDialogWindow{0};
std::atomic<bool> currentDialogVisible{false};

// UI thread only: the modal loops running now, innermost last.
std::vector<ActiveModal>& Active() {
    static std::vector<ActiveModal> active;
    return active;
}

// Where quit requests from other threads are queued: an object of the UI thread that receives
// nothing else, so its queue can be worked off before a dialog opens.
QObject* QuitTarget() {
    static QObject* const target = [] {
        auto* object = new QObject;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            object->moveToThread(app->thread());
        }
        return object;
    }();
    return target;
}

// As a posted quit message reaches the innermost loop first and is put back for the next one.
void EndInnermostLater() {
    if (Active().empty()) {
        return;
    }
    ActiveModal top = Active().back();
    if (top.window) {
        QTimer::singleShot(0, top.window.data(), [end = top.endForQuit] { end(); });
    }
}

} // namespace

int ModalRunner::Run(KestrumDialog& dialog, core::DialogRole role) {
    if (role == core::DialogRole::MainWindow) {
        mainWindowId.store(dialog.windowId());
    } else if (role == core::DialogRole::CurrentDialog) {
        currentDialogVisible.store(false);
        currentDialogWindow.store(dialog.windowId());
    }

    int result = core::kEndedByQuit;
    // A quit that another thread has already posted is in the queue before this dialog: it ends
    // the dialog before it is shown, as the queued message would on Windows.
    QCoreApplication::sendPostedEvents(QuitTarget(), QEvent::MetaCall);
    if (!dialog.RunInit()) {
        result = dialog.Ended() ? dialog.EndResult() : core::kEndedByQuit;
    } else if (quitRequested.load()) {
        // Never shown: the pending quit ends it right after its initialisation.
        dialog.EndForQuit();
        dialog.WaitUntilEnded();
        result = dialog.EndResult();
    } else {
        Active().push_back({&dialog, [&dialog] { dialog.EndForQuit(); }});
        result = dialog.exec();
        Active().pop_back();
    }
    dialog.RunDestroy();

    if (role == core::DialogRole::CurrentDialog) {
        currentDialogWindow.store(0);
        currentDialogVisible.store(false);
    } else if (role == core::DialogRole::MainWindow) {
        mainWindowId.store(0);
        // The class library posts a quit when the main window is destroyed.
        RequestQuit();
    }
    if (quitRequested.load()) {
        EndInnermostLater();
    }
    return result;
}

void ModalRunner::RequestQuit() {
    quitRequested.store(true);
    EndInnermostLater();
}

void ModalRunner::PostQuit() {
    if (QCoreApplication::instance() != nullptr) {
        QMetaObject::invokeMethod(
            QuitTarget(), [] { RequestQuit(); }, Qt::QueuedConnection);
    }
}

void ModalRunner::RequestTermination() {
    terminationRequested.store(true);
    RequestQuit();
}

bool ModalRunner::QuitRequested() {
    return quitRequested.load();
}

bool ModalRunner::TerminationRequested() {
    return terminationRequested.load();
}

void ModalRunner::EndOfCommand() {
    if (!terminationRequested.load()) {
        quitRequested.store(false);
    }
}

void ModalRunner::ClearQuit() {
    quitRequested.store(false);
    terminationRequested.store(false);
}

std::uint64_t ModalRunner::MainWindowId() {
    return mainWindowId.load();
}

std::uint64_t ModalRunner::CurrentDialogId() {
    return currentDialogWindow.load();
}

bool ModalRunner::CurrentDialogVisible() {
    return currentDialogVisible.load();
}

void ModalRunner::NoteShown(const KestrumDialog& dialog, bool visible) {
    if (dialog.windowId() == currentDialogWindow.load()) {
        currentDialogVisible.store(visible);
    }
}

ModalRunner::ForeignModal::ForeignModal(QDialog& window, std::function<void()> endForQuit) {
    Active().push_back({&window, std::move(endForQuit)});
}

ModalRunner::ForeignModal::~ForeignModal() {
    Active().pop_back();
    if (quitRequested.load()) {
        EndInnermostLater();
    }
}

} // namespace kestrum::ui

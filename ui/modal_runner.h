// Runs the modal dialogs of a command and keeps the quit rules of the class library: a quit
// request ends the dialog that is running with -1, and every later dialog runs its
// initialisation and then closes at once with -1; later message boxes answer at once.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "core/engine/engine_ui.h"

namespace kestrum::ui {

class KestrumDialog;

class ModalRunner {
public:
    // Runs the dialog in its role: a main window or current dialog is published (MainWindowId,
    // CurrentDialogId) while it runs; when a main window ends, the run quits, as when the class
    // library destroys the main window. Returns the dialog's result, or -1 after a quit.
    static int Run(KestrumDialog& dialog, core::DialogRole role = core::DialogRole::Plain);

    // The UI thread's PostQuitMessage: ends the running dialog and every later one.
    static void RequestQuit();
    // The same from any thread (the screen-saver watch): queued to the UI thread, never
    // touching a widget from the calling thread.
    static void PostQuit();
    // A quit that no end of a command clears: the process is asked to end (SIGTERM, SIGHUP).
    static void RequestTermination();
    static bool QuitRequested();
    static bool TerminationRequested();
    // The command has ended: the quit that closed its windows has done its work, so the run's closing
    // messages (a failed save of the key store) are shown. A termination stays.
    static void EndOfCommand();
    // A new run in the same process starts without a pending quit (each test case is one run).
    static void ClearQuit();

    // Ids of the windows that the screen-saver watch may end; 0 when none. Any thread.
    static std::uint64_t MainWindowId();
    static std::uint64_t CurrentDialogId();
    static bool CurrentDialogVisible();

    // A modal window that is not a KestrumDialog (message box, file picker) while its own loop
    // runs: a quit request ends it through `endForQuit`.
    class ForeignModal {
    public:
        ForeignModal(QDialog& window, std::function<void()> endForQuit);
        ~ForeignModal();
        ForeignModal(const ForeignModal&) = delete;
        ForeignModal& operator=(const ForeignModal&) = delete;
    };

private:
    friend class KestrumDialog;
    static void NoteShown(const KestrumDialog& dialog, bool visible);
};

} // namespace kestrum::ui

// CTempViewDlg (dialog 151): the window of a temporary view. Its first paint decrypts the locked
// file into TempView and opens the copy with its viewer; the note says how to end the view; the
// watch's write-backs run on its thread; however the view ends, the last changes are written back
// (or the copy is offered to be kept) and TempView is removed before the dialog ends.
#pragma once

#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "core/tempview/temp_view_session.h"
#include "ui/kestrum_dialog.h"
#include "ui/qt_engine_ui.h"
#include "ui/quit_signals.h"
#include "ui/temp_view/owned_engine_ui.h"

class QLabel;

namespace kestrum::ui {

class CTempViewDlg : public KestrumDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 151;
    static constexpr int kNoteControl = 1052;
    // Ends the view at once (the last changes are still written back): for a viewer that does not
    // let the view see when it is done.
    static constexpr int kEndViewButton = 1060;
    static constexpr int kTimerMilliseconds = 1000;

    // With the desktop's real default applications.
    explicit CTempViewDlg(QWidget* parent = nullptr);
    // With another desktop (tests: no real viewer).
    explicit CTempViewDlg(core::ViewDesktop& desktop, QWidget* parent = nullptr);
    // Ends a watch that still runs, writes back its last changes and removes TempView.
    ~CTempViewDlg() override;

    // Set before the modal run.
    void setLockedPath(const QString& path);

    // The answer to any KestrumMsg: the dialog comes to the front.
    void BringToFront();

    // Ends the view as a quit request does: the watch is stopped and waited for while events
    // keep flowing, the last changes are written back, then TempView goes.
    void EndForQuit() override;

protected:
    // Enter, Escape and the close box do nothing: only the end of the viewing, or the button that
    // says so, ends the view.
    void OnCommand(int id) override;
    void OnDestroy() override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Host;

    void Build();
    void StartView();
    void OnTimer();
    void SetNote(int stringId);
    void EndView(int result);
    void FinishView();
    void OfferToKeepCopy();
    void AbandonView();

    std::unique_ptr<core::ViewDesktop> ownDesktop_;
    core::ViewDesktop& desktop_;
    QtEngineUi appUi_;
    OwnedEngineUi ownedUi_;
    std::unique_ptr<Host> host_;
    // After host_: destroyed first, so its watch thread is joined while the host still answers.
    std::unique_ptr<core::TempViewSession> session_;
    std::u16string lockedPath_;
    QLabel* note_ = nullptr;
    QTimer timer_;
    bool painted_ = false;
    bool started_ = false;
    bool ending_ = false;
    bool finished_ = false;
    std::unique_ptr<QuitSignals> quitSignals_;
};

} // namespace kestrum::ui

#include "ui/temp_view/temp_view_dlg.h"

#include <QEventLoop>
#include <QLabel>
#include <QMetaObject>
#include <condition_variable>
#include <mutex>

#include "core/engine/engine_paths.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"
#include "ui/window_bus/window_bus.h"

namespace kestrum::ui {

namespace {

// Dialog units of template 151.
constexpr int kWidthDlu = 200;
constexpr int kHeightDlu = 56;
const QRect kNoteDlu(7, 7, 186, 26);
const QRect kEndViewDlu(75, 36, 50, 14);
constexpr int kEndViewString = 402;
constexpr int kAskEndWhileShownString = 444;

constexpr int kWaitSliceMilliseconds = 5;

// A template text, or `fallback` while the table has none for the key.
QString TemplateTextOr(const char* role, const QString& fallback) {
    const QString text = TemplateText(CTempViewDlg::kTemplateId, role);
    const QString missing = QStringLiteral("[%1.%2]").arg(CTempViewDlg::kTemplateId).arg(QLatin1String(role));
    return text == missing ? fallback : text;
}

} // namespace

// Carries the watch thread's requests to the UI thread. A write-back waits for its outcome unless
// the dialog is going away, when the watch must not wait on a thread that waits for it.
class CTempViewDlg::Host : public core::WatchHost {
public:
    explicit Host(CTempViewDlg& dialog) : dialog_(dialog) {}

    void ShowHeldNote() override { ShowNote(core::kNoteCloseDocument); }
    void ShowHandOffNote() override { ShowNote(core::kNoteEndByUser); }

    core::WriteBackOutcome WriteBack() override {
        std::unique_lock lock(mutex_);
        if (closing_) {
            return core::WriteBackOutcome::NotRun;
        }
        requested_ = true;
        answered_ = false;
        QMetaObject::invokeMethod(
            &dialog_, [this] { RunRequested(); }, Qt::QueuedConnection);
        answer_.wait(lock, [&] { return answered_ || closing_; });
        requested_ = false;
        return answered_ ? outcome_ : core::WriteBackOutcome::NotRun;
    }

    // UI thread: no more write-backs; a waiting one gets NotRun.
    void Close() {
        std::lock_guard lock(mutex_);
        closing_ = true;
        answer_.notify_all();
    }

private:
    void ShowNote(int stringId) {
        QMetaObject::invokeMethod(
            &dialog_, [dialog = &dialog_, stringId] { dialog->SetNote(stringId); }, Qt::QueuedConnection);
    }

    // UI thread.
    void RunRequested() {
        {
            std::lock_guard lock(mutex_);
            if (!requested_ || closing_ || answered_) {
                return;
            }
        }
        // Shows message boxes, so no lock is held meanwhile; the watch thread waits.
        const core::WriteBackOutcome outcome = dialog_.session_->WriteBack();
        std::lock_guard lock(mutex_);
        outcome_ = outcome;
        answered_ = true;
        answer_.notify_all();
    }

    CTempViewDlg& dialog_;
    std::mutex mutex_;
    std::condition_variable answer_;
    bool requested_ = false;
    bool answered_ = false;
    bool closing_ = false;
    core::WriteBackOutcome outcome_ = core::WriteBackOutcome::NotRun;
};

CTempViewDlg::CTempViewDlg(QWidget* parent)
    : KestrumDialog(kTemplateId, kWidthDlu, kHeightDlu, Keys::SwallowEnterEscape, parent),
      ownDesktop_(std::make_unique<core::SystemViewDesktop>()), desktop_(*ownDesktop_), ownedUi_(this) {
    Build();
}

CTempViewDlg::CTempViewDlg(core::ViewDesktop& desktop, QWidget* parent)
    : KestrumDialog(kTemplateId, kWidthDlu, kHeightDlu, Keys::SwallowEnterEscape, parent), desktop_(desktop),
      ownedUi_(this) {
    Build();
}

CTempViewDlg::~CTempViewDlg() {
    AbandonView();
}

void CTempViewDlg::Build() {
    // No system menu and no close box: the view ends with the viewer, not with this window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetCaptionText(TemplateTextOr("caption", LoadString(core::kCaptionString)));
    note_ = AddStatic(kNoteControl, QString(), kNoteDlu);
    AddButton(kEndViewButton, LoadString(kEndViewString), kEndViewDlu, false);
    // Closing the terminal or logging out ends the view as a quit does, not the process at once.
    quitSignals_ = std::make_unique<QuitSignals>([] { ModalRunner::RequestTermination(); });
    host_ = std::make_unique<Host>(*this);
    session_ = std::make_unique<core::TempViewSession>(appUi_, ownedUi_, desktop_);
    timer_.setInterval(kTimerMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    SetWindowMessageHandler(this, [this](quint32, qint64) -> qint64 {
        BringToFront();
        return 0;
    });
}

void CTempViewDlg::setLockedPath(const QString& path) {
    lockedPath_ = path.toStdU16String();
}

void CTempViewDlg::BringToFront() {
    raise();
    activateWindow();
}

void CTempViewDlg::OnCommand(int id) {
    if (id != kEndViewButton || !started_ || ending_ || Ended()) {
        return;
    }
    // What the user saves in a program that still shows the copy after the view has gone would be lost,
    // so a view ends here only when the user chooses to, never by a quick Enter.
    if (session_->viewerMayShowCopy() &&
        MessageBoxes::Show(kAskEndWhileShownString, core::MB_YESNO | core::MB_ICONQUESTION | core::MB_DEFBUTTON2,
                           core::kCaptionString, this) != core::IDYES) {
        return;
    }
    if (!ending_ && !Ended()) {
        EndView(core::IDOK);
    }
}

void CTempViewDlg::paintEvent(QPaintEvent* event) {
    KestrumDialog::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { StartView(); }, Qt::QueuedConnection);
    }
}

void CTempViewDlg::StartView() {
    if (started_ || ending_ || Ended()) {
        return;
    }
    started_ = true;
    if (session_->Start(lockedPath_) != core::kTempViewStarted) {
        BringToFront();
        EndDialog(core::IDCANCEL);
        return;
    }
    SetNote(session_->note());
    if (!session_->StartWatch(*host_)) {
        // Without its watch the view could never write back: it ends at once, as a failure.
        FinishView();
        EndDialog(core::IDCANCEL);
        return;
    }
    timer_.start();
    BringToFront();
}

void CTempViewDlg::SetNote(int stringId) {
    note_->setText(LoadString(stringId));
    note_->repaint();
}

void CTempViewDlg::OnTimer() {
    if (!session_->watchRunning()) {
        EndView(core::IDOK);
    }
}

void CTempViewDlg::EndForQuit() {
    if (ending_ || Ended()) {
        return;
    }
    EndView(core::kEndedByQuit);
}

void CTempViewDlg::EndView(int result) {
    ending_ = true;
    timer_.stop();
    if (started_) {
        session_->StopWatch();
        // The watch may be waiting for a write-back on this thread: events keep flowing until it
        // has ended.
        while (session_->watchRunning()) {
            QEventLoop slice;
            QTimer::singleShot(kWaitSliceMilliseconds, &slice, &QEventLoop::quit);
            if (slice.exec() != 0) {
                // The application's event loops are ending: nothing here will run a write-back
                // any more, so the watch must not wait for one.
                host_->Close();
                break;
            }
        }
        session_->JoinWatch();
        FinishView();
    }
    EndDialog(result);
}

void CTempViewDlg::FinishView() {
    finished_ = true;
    if (session_->FinishWriteBack()) {
        session_->ReportLastFailure();
        OfferToKeepCopy();
    }
    session_->Cleanup();
}

void CTempViewDlg::OfferToKeepCopy() {
    const std::u16string& copy = session_->temporaryFile();
    const std::u16string start = platform::DesktopFolder() + u"/" + std::u16string(platform::FindFileName(copy));
    const QString caption = TemplateTextOr("keepCopy", LoadString(core::kCaptionString));
    const std::u16string viewFolder = core::TempViewFolder();
    while (true) {
        const QString chosen =
            FileDialogs::SaveFile(this, caption, QString::fromStdU16String(start), QString(), QString());
        if (chosen.isEmpty()) {
            return;
        }
        const std::u16string target = chosen.toStdU16String();
        // TempView is about to go: a copy kept there would go with it.
        if (!core::IsBelow(target, viewFolder) && !core::IsSameItem(target, viewFolder) &&
            session_->SaveCopyAs(target)) {
            return;
        }
    }
}

void CTempViewDlg::OnDestroy() {
    AbandonView();
}

void CTempViewDlg::AbandonView() {
    // Reached when the dialog goes without its own end (the application is closing, or someone
    // ended the dialog directly): the watch gets no more write-backs from this thread and is
    // joined, and the last changes still go back before TempView is removed.
    timer_.stop();
    if (!session_) {
        return;
    }
    host_->Close();
    session_->StopWatch();
    session_->JoinWatch();
    if (started_ && !finished_) {
        FinishView();
    }
    session_->Cleanup();
}

} // namespace kestrum::ui

// Window messages between Kestrum's processes: find top-level windows by class or title in every process of the
// user, ask whether one is visible, send one a message and wait for its answer, ask one to close or to come to
// the front, and post a message to every top-level window of every process. The windows of each process are
// registered on their own (every top-level QWidget once shown); the other processes are reached over the D-Bus
// session bus, and without a session bus only this process's own windows take part. UI thread only: from any other
// thread every call fails (kFailed, false, nothing found) without touching a widget.
#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

#include "ui/window_bus/window_message.h"

namespace kestrum::ui {

// The dynamic property that holds a window's class; without it a QDialog (message boxes included) has the
// dialog class and any other widget the name of its C++ class.
inline constexpr char kWindowClassProperty[] = "kestrumWindowClass";
inline const QString kDialogWindowClass = QStringLiteral("#32770");
inline const QString kTargetWindowClass = QStringLiteral("KestrumTarget");

inline constexpr int kDefaultSendTimeoutMs = 5000;

// A window of some process: that process's id, its connection on the bus (empty for a window of this process
// found without a bus) and the window's id there, which is never given to another window.
struct WindowRef {
    qint64 pid = 0;
    QString service;
    quint64 id = 0;

    bool operator==(const WindowRef&) const = default;
};

struct WindowInfo {
    WindowRef ref;
    QString className;
    QString title;
    bool visible = false;
};

// Each field that is set must match exactly; pid limits the search to that process.
struct WindowQuery {
    std::optional<QString> className = std::nullopt;
    std::optional<QString> title = std::nullopt;
    std::optional<qint64> pid = std::nullopt;
};

// What became of a message sent to one window (also of close and bring-to-front requests). Only kAnswered
// carries an answer; every other status is "no answer", never the answer 0.
enum class SendStatus : int {
    kAnswered = 0,
    // The window does not exist (any more), or its process is gone.
    kNoWindow = 1,
    // The window has no handler for this message.
    kNoHandler = 2,
    // The window's process did not reply in time.
    kTimeout = 3,
    // The window's process did not take this process for one of Kestrum's.
    kRefused = 4,
    // The window is in another process and this process has no session bus.
    kNoBus = 5,
    // Any other failure (no application object, not the UI thread, a bus error).
    kFailed = 6,
};

struct SendResult {
    SendStatus status = SendStatus::kFailed;
    qint64 answer = 0;

    bool answered() const { return status == SendStatus::kAnswered; }
    std::optional<qint64> value() const { return answered() ? std::optional<qint64>(answer) : std::nullopt; }
};

// Handles one registered message for one window: gets the code (first parameter) and lParam, returns the
// answer of a send (a broadcast ignores it).
using MessageHandler = std::function<qint64(quint32 code, qint64 lParam)>;

// Joins this process to the bus; every function below does it on first use, so calling it is needed only to
// make windows of a process findable before the process calls anything else.
void StartWindowBus();
// True when this process is on a session bus.
bool WindowBusConnected();

// Sets the window's class and registers the window (even while it has never been shown).
void SetWindowClass(QWidget* window, const QString& className);
QString WindowClass(const QWidget* window);

// Attaches the handler of "KestrumMsg" / of one registered message to the window and registers the window;
// an empty handler removes it. The handler runs on the UI thread from the event loop (posts) or inside the
// sender's call (sends from this process).
void SetWindowMessageHandler(QWidget* window, MessageHandler handler);
void SetWindowMessageHandler(QWidget* window, quint32 message, MessageHandler handler);

// Replaces what a request to bring the window to the front does (a window that is hidden for a reason of
// its own decides how it comes back); an empty handler restores the raise and activation.
void SetBringToFrontHandler(QWidget* window, std::function<void()> handler);

// The windows that match, this process's first (in the order they were registered), then the other processes'.
std::vector<WindowInfo> FindWindows(const WindowQuery& query);
std::optional<WindowRef> FindWindow(const WindowQuery& query);

// False when the window is hidden, gone or cannot be asked.
bool IsWindowVisible(const WindowRef& window);

// Sends a message to one window and waits for the handler's answer; a window of this process is handled at once
// inside the call, another process's through its event loop.
SendResult SendWindowMessage(const WindowRef& window, quint32 message, quint32 code, qint64 lParam = 0,
                             int timeoutMs = kDefaultSendTimeoutMs);

// Posts the message to every registered top-level window of every process, this one included. Returns at once:
// each window's handler runs later from its process's event loop (nested modal loops included), the messages
// of one sender in the order posted. False when it could not be posted (no application object, no message
// number, not the UI thread) or the bus did not take it; this process's own windows get it in the latter case.
bool BroadcastWindowMessage(quint32 message, quint32 code, qint64 lParam = 0);

// The close box: a message box closes as its Escape button does, any other dialog as Cancel (reject), any other
// widget through close(). Answers once the window has handled the request.
SendResult CloseWindow(const WindowRef& window, int timeoutMs = kDefaultSendTimeoutMs);

// Raises the window and makes it the active window (shows nothing that is hidden).
SendResult BringWindowToFront(const WindowRef& window, int timeoutMs = kDefaultSendTimeoutMs);

} // namespace kestrum::ui

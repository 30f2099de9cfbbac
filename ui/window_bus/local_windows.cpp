/*
 * Keeps the registry of this process's top-level windows and carries messages to them. An
 * application-wide event filter registers each top-level widget when it is shown, and the
 * constructor picks up those already visible. Each entry is dropped when its widget is destroyed.
 * Post and Arrive fan one message out into a shared pending queue, one delivery per registered
 * window, and Drain works that queue off through Deliver, which runs the window's handler for that
 * message. Close and BringToFront act on a window found by its id.
 */
#include "ui/window_bus/local_windows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <algorithm>

namespace kestrum::ui {

namespace {

// Popups, tooltips and the desktop widget are windows to Qt, but they are never registered; only
// the windows a user sees as the program's own pass.
bool IsTopLevel(const QWidget* widget) {
    if (!widget->isWindow()) {
        return false;
    }
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

} // namespace

LocalWindows::LocalWindows(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
    // Windows shown before the bus started.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && IsTopLevel(widget)) {
                Register(widget);
            }
        }
    }
}

// Ids start at 1 and only grow, and entries are appended or erased in place, so entries_ stays in
// ascending id order, which gives Records its order. A window registered twice keeps its first id.
quint64 LocalWindows::Register(QWidget* window) {
    if (const Entry* entry = Find(window)) {
        return entry->id;
    }
    const quint64 id = nextId_++;
    entries_.push_back(Entry{id, window, {}, {}});
    // The lambda erases the entry by its id, so a destroyed window leaves nothing behind; the
    // context object this drops the connection if the registry is destroyed first.
    connect(window, &QObject::destroyed, this,
            [this, id] { std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; }); });
    return id;
}

// Registering first means Find cannot return null below. A new handler replaces the one for that
// message, and an empty handler removes it.
void LocalWindows::SetHandler(QWidget* window, quint32 message, MessageHandler handler) {
    Register(window);
    Entry* entry = Find(window);
    if (handler) {
        entry->handlers[message] = std::move(handler);
    } else {
        entry->handlers.erase(message);
    }
}

void LocalWindows::SetBringToFrontHandler(QWidget* window, std::function<void()> handler) {
    Register(window);
    Find(window)->bringToFront = std::move(handler);
}

// A widget that was reparented into another is skipped but keeps its entry; every record carries
// this process's pid.
std::vector<wire::WindowRecord> LocalWindows::Records() const {
    std::vector<wire::WindowRecord> records;
    const qint64 pid = QCoreApplication::applicationPid();
    for (const Entry& entry : entries_) {
        const QWidget* window = entry.window.data();
        if (window != nullptr && window->isWindow()) {
            records.push_back({entry.id, WindowClass(window), window->windowTitle(), window->isVisible(), pid});
        }
    }
    return records;
}

bool LocalWindows::IsVisible(quint64 id) const {
    const QWidget* window = LiveWindow(id);
    return window != nullptr && window->isVisible();
}

// Returns before any handler runs, because the drain is queued on the event loop.
void LocalWindows::Post(quint32 message, quint32 code, qint64 lParam) {
    Enqueue(message, code, lParam);
    QMetaObject::invokeMethod(this, &LocalWindows::Drain, Qt::QueuedConnection);
}

void LocalWindows::Arrive(quint32 message, quint32 code, qint64 lParam) {
    Enqueue(message, code, lParam);
    Drain();
}

// Only windows registered now get the message; one shown later, before the drain, does not. With
// three windows, one call adds three deliveries.
void LocalWindows::Enqueue(quint32 message, quint32 code, qint64 lParam) {
    for (const Entry& entry : entries_) {
        pending_.push_back(Delivery{entry.id, message, code, lParam});
    }
}

void LocalWindows::Drain() {
    while (!pending_.empty()) {
        // Each delivery leaves the queue before its handler runs, so a drain nested in that
        // handler starts with the next one and none is delivered twice. For example, with windows
        // 1, 2 and 3, if the handler of 1 opens a modal dialog, the queued drain runs inside its
        // loop and serves 2 and 3 before the dialog returns.
        const Delivery next = pending_.front();
        pending_.pop_front();
        if (!pending_.empty()) {
            // A modal loop that the handler may run dispatches only events posted after it started; this one
            // lets it go on with the queue.
            QMetaObject::invokeMethod(this, &LocalWindows::Drain, Qt::QueuedConnection);
        }
        // A queued message has no one to take an answer, and a window that is gone or has no
        // handler for the message is skipped.
        qint64 ignored = 0;
        Deliver(next.id, next.message, next.code, next.lParam, ignored);
    }
}

// answer is written only when a handler ran; a window whose widget is gone but whose entry remains
// counts as absent.
SendStatus LocalWindows::Deliver(quint64 id, quint32 message, quint32 code, qint64 lParam, qint64& answer) {
    const Entry* entry = Find(id);
    if (entry == nullptr || entry->window.isNull()) {
        return SendStatus::kNoWindow;
    }
    const auto handler = entry->handlers.find(message);
    if (handler == entry->handlers.end()) {
        return SendStatus::kNoHandler;
    }
    // A copy: the handler may replace itself or destroy its window.
    const MessageHandler run = handler->second;
    answer = run(code, lParam);
    return SendStatus::kAnswered;
}

SendStatus LocalWindows::Close(quint64 id) {
    QWidget* window = LiveWindow(id);
    if (window == nullptr) {
        return SendStatus::kNoWindow;
    }
    if (qobject_cast<QMessageBox*>(window) != nullptr) {
        // A message box decides for itself which button its close box stands for.
        window->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->reject();
    } else {
        window->close();
    }
    return SendStatus::kAnswered;
}

SendStatus LocalWindows::BringToFront(quint64 id) {
    QWidget* window = LiveWindow(id);
    if (window == nullptr) {
        return SendStatus::kNoWindow;
    }
    // A registered bring-to-front handler replaces raising and activating altogether.
    if (const Entry* entry = Find(window); entry != nullptr && entry->bringToFront) {
        // A copy: the handler may run a nested loop in which the entry goes.
        const std::function<void()> handler = entry->bringToFront;
        handler();
        return SendStatus::kAnswered;
    }
    window->raise();
    window->activateWindow();
    return SendStatus::kAnswered;
}

// Returning false lets every event go on to its receiver, so the filter only watches; showing an
// already known window keeps its id.
bool LocalWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (IsTopLevel(widget)) {
            Register(widget);
        }
    }
    return false;
}

LocalWindows::Entry* LocalWindows::Find(quint64 id) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

const LocalWindows::Entry* LocalWindows::Find(quint64 id) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

LocalWindows::Entry* LocalWindows::Find(const QWidget* window) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [window](const Entry& e) { return e.window.data() == window; });
    return it == entries_.end() ? nullptr : &*it;
}

// Null both for an unknown id and for an entry whose widget is gone.
QWidget* LocalWindows::LiveWindow(quint64 id) const {
    const Entry* entry = Find(id);
    return entry == nullptr ? nullptr : entry->window.data();
}

} // namespace kestrum::ui

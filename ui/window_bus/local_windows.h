// The top-level windows of this process: a window gets its id when it is first shown (or given a class or a
// handler) and keeps it until it is destroyed; posted messages wait in one queue and reach each window in the
// order they were posted, also when a handler runs a nested modal loop.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <map>
#include <vector>

#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_wire.h"

namespace kestrum::ui {

class LocalWindows : public QObject {
    Q_OBJECT

public:
    explicit LocalWindows(QObject* parent);

    // The window's id, registering it first when needed.
    quint64 Register(QWidget* window);
    void SetHandler(QWidget* window, quint32 message, MessageHandler handler);
    void SetBringToFrontHandler(QWidget* window, std::function<void()> handler);

    // The live top-level windows in the order of their ids.
    std::vector<wire::WindowRecord> Records() const;
    bool IsVisible(quint64 id) const;

    // Queues the message for every window registered now and delivers it from the event loop.
    void Post(quint32 message, quint32 code, qint64 lParam);
    // The same for a message that arrived from the event loop: the queue is worked off at once.
    void Arrive(quint32 message, quint32 code, qint64 lParam);

    SendStatus Deliver(quint64 id, quint32 message, quint32 code, qint64 lParam, qint64& answer);
    SendStatus Close(quint64 id);
    SendStatus BringToFront(quint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        quint64 id = 0;
        QPointer<QWidget> window;
        std::map<quint32, MessageHandler> handlers;
        std::function<void()> bringToFront;
    };
    struct Delivery {
        quint64 id = 0;
        quint32 message = 0;
        quint32 code = 0;
        qint64 lParam = 0;
    };

    Entry* Find(quint64 id);
    const Entry* Find(quint64 id) const;
    Entry* Find(const QWidget* window);
    QWidget* LiveWindow(quint64 id) const;
    void Enqueue(quint32 message, quint32 code, qint64 lParam);
    void Drain();

    std::vector<Entry> entries_;
    // Shared by every drain that runs, nested ones included, so that a handler's modal loop hands each
    // window its messages in order.
    std::deque<Delivery> pending_;
    quint64 nextId_ = 1;
};

} // namespace kestrum::ui

// Acts on the modal dialogs of a call that runs several of them one after the other (a login): each step
// is done on the modal window open at that moment, in order, and every dialog that shows is noted. A
// dialog that shows when no step is left is ended with kHangGuard, so a test never hangs on it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace kestrum::test {

struct SeenDialog {
    int templateId = 0; // 0 for a window that is no KestrumDialog
    QPoint position;    // where it was when it first showed
};

class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget&)>;

    ModalDriver();
    ~ModalDriver() override;

    ModalDriver& Then(Step step);
    bool done() const { return steps_.empty(); }
    // Each dialog once, in the order they showed.
    const std::vector<SeenDialog>& seen() const { return seen_; }
    std::vector<int> seenTemplates() const;
    // Called when a dialog first shows, before any step acts on it.
    void onFirstShow(std::function<void(QWidget&)> hook) { onFirstShow_ = std::move(hook); }

private:
    void Poll();

    QTimer timer_;
    std::deque<Step> steps_;
    std::vector<SeenDialog> seen_;
    std::uint64_t lastWindow_ = 0;
    std::function<void(QWidget&)> onFirstShow_;
};

// Steps: type into the edit with this id (replacing its text); click a button.
void TypeInto(QWidget& window, int editId, const QString& text);
ModalDriver::Step Type(int editId, const QString& text);
ModalDriver::Step Click(int buttonId);
// Types into the edit and presses OK (1).
ModalDriver::Step Enter(int editId, const QString& text);
// Types both entries of the password dialog and presses OK.
ModalDriver::Step EnterTwice(int firstId, const QString& first, int secondId, const QString& second);

} // namespace kestrum::test

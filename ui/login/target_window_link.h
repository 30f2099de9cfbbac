// How the login reaches kestrum_target's window: find it by its class, ask whether it is shown, send
// it a "KestrumMsg" code and wait for the answer, post a code to every window. The real link goes over
// the window bus; tests put a fake in its place.
#pragma once

#include <optional>

#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::ui {

class TargetWindowLink {
public:
    virtual ~TargetWindowLink() = default;

    // The first top-level window of class "KestrumTarget" of any of the user's processes.
    virtual std::optional<WindowRef> FindTargetWindow() = 0;
    virtual bool IsTargetWindowVisible(const WindowRef& window) = 0;
    // Sends "KestrumMsg" with the code (lParam 0) to that window and waits; only an answered send has
    // an answer.
    virtual SendResult SendToTarget(const WindowRef& window, KestrumMsgCode code) = 0;
    // Posts "KestrumMsg" with the code to every top-level window of every process.
    virtual bool Broadcast(KestrumMsgCode code) = 0;
};

// The window bus. A send that gets no answer within the timeout counts as unanswered.
class BusTargetWindowLink final : public TargetWindowLink {
public:
    explicit BusTargetWindowLink(int sendTimeoutMs = kDefaultSendTimeoutMs) : sendTimeoutMs_(sendTimeoutMs) {}

    std::optional<WindowRef> FindTargetWindow() override;
    bool IsTargetWindowVisible(const WindowRef& window) override;
    SendResult SendToTarget(const WindowRef& window, KestrumMsgCode code) override;
    bool Broadcast(KestrumMsgCode code) override;

private:
    int sendTimeoutMs_;
};

// The process's bus link, for callers that are given none.
TargetWindowLink& DefaultTargetWindowLink();

} // namespace kestrum::ui

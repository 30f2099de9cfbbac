/*
 * Implements the bus link by passing each call on to the window-bus functions, with the KestrumMsg
 * message, the code and a 0 as the further parameter.
 */
#include "ui/login/target_window_link.h"

namespace kestrum::ui {

std::optional<WindowRef> BusTargetWindowLink::FindTargetWindow() {
    return FindWindow({.className = kTargetWindowClass});
}

bool BusTargetWindowLink::IsTargetWindowVisible(const WindowRef& window) {
    return IsWindowVisible(window);
}

SendResult BusTargetWindowLink::SendToTarget(const WindowRef& window, KestrumMsgCode code) {
    return SendWindowMessage(window, KestrumMessage(), static_cast<quint32>(code), 0, sendTimeoutMs_);
}

bool BusTargetWindowLink::Broadcast(KestrumMsgCode code) {
    return BroadcastWindowMessage(KestrumMessage(), static_cast<quint32>(code), 0);
}

TargetWindowLink& DefaultTargetWindowLink() {
    // A function-local static, built on first use with the default send timeout and shared by
    // every later caller.
    static BusTargetWindowLink link;
    return link;
}

} // namespace kestrum::ui

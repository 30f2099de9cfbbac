// A kestrum_target window as the login sees it, without a bus: present or not, shown or hidden, and how
// it answers each code; every send and broadcast is noted.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "ui/login/target_window_link.h"

namespace kestrum::test {

class FakeTargetLink : public ui::TargetWindowLink {
public:
    bool hasWindow = false;
    bool visible = false;
    // The answer to code 7; none: the window does not answer.
    std::optional<qint64> heldPasswordAnswer = 0;
    // Runs when code 5 arrives, as kestrum_target commits NewPw there.
    std::function<void()> onCommitNewPassword;

    std::vector<ui::KestrumMsgCode> sent;
    std::vector<ui::KestrumMsgCode> broadcast;
    int finds = 0;

    std::optional<ui::WindowRef> FindTargetWindow() override {
        ++finds;
        return hasWindow ? std::optional<ui::WindowRef>(ui::WindowRef{4242, QStringLiteral("peer"), 7}) : std::nullopt;
    }
    bool IsTargetWindowVisible(const ui::WindowRef&) override { return hasWindow && visible; }
    ui::SendResult SendToTarget(const ui::WindowRef&, ui::KestrumMsgCode code) override {
        sent.push_back(code);
        if (!hasWindow) {
            return {ui::SendStatus::kNoWindow, 0};
        }
        if (code == ui::KestrumMsgCode::CommitNewPassword && onCommitNewPassword) {
            onCommitNewPassword();
        }
        if (code == ui::KestrumMsgCode::QueryHeldPassword) {
            return heldPasswordAnswer ? ui::SendResult{ui::SendStatus::kAnswered, *heldPasswordAnswer}
                                      : ui::SendResult{ui::SendStatus::kTimeout, 0};
        }
        return {ui::SendStatus::kAnswered, 0};
    }
    bool Broadcast(ui::KestrumMsgCode code) override {
        broadcast.push_back(code);
        return true;
    }
};

} // namespace kestrum::test

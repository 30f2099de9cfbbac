#include "app/application/second_instance.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "app/application/instance_owner.h"
#include "core/engine/engine_ui.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"
#include "ui/window_bus/window_bus.h"

namespace kestrum::app {

namespace {

// A dialog's title as the first instance shows it in the running language: a string of the table, or
// the caption of a dialog template (the group list and the member-key dialogs carry their own).
struct Title {
    int stringId = 0;
    int templateId = 0;
};

QString TitleText(const Title& title) {
    return title.templateId != 0 ? ui::TemplateText(title.templateId, "caption") : ui::LoadString(title.stringId);
}

// A main dialog of the first instance and the titles of what it opens while it works.
struct InstanceRule {
    std::vector<Title> mainTitles;
    std::vector<Title> busyTitles;
    int busyMessage; // 0: never busy
};

const std::array<InstanceRule, 5>& Rules() {
    constexpr int kGroupList = 136, kGroupListPro = 174, kDeleteGroup = 131;
    constexpr int kMemberKeys = 164, kMemberKeysPro = 175;
    static const std::array<InstanceRule, 5> rules{{
        {{{236}, {0, kGroupList}, {0, kGroupListPro}},
         {{237}, {238}, {0, kDeleteGroup}, {core::kCaptionString}},
         kBusyGroupEditing},
        {{{239}, {0, kMemberKeys}, {0, kMemberKeysPro}}, {{240}, {241}, {core::kCaptionString}}, kBusyMemberAdding},
        {{{242}}, {{243}, {279}, {core::kCaptionString}}, kBusyLockSetting},
        {{{244}}, {{core::kCaptionString}}, kBusyTargetSetting},
        {{{245}}, {}, 0},
    }};
    return rules;
}

std::optional<ui::WindowRef> FindTitle(const std::vector<ui::WindowInfo>& windows, const std::vector<Title>& titles) {
    for (const Title& title : titles) {
        const QString text = TitleText(title);
        for (const ui::WindowInfo& window : windows) {
            if (window.title == text) {
                return window.ref;
            }
        }
    }
    return std::nullopt;
}

int EndThisStart(platform::NamedMutex& instanceMutex, int messageId) {
    ui::MessageBoxes::Show(messageId, core::MB_OK | core::MB_ICONINFORMATION);
    // The close below lets go of it either way.
    (void)instanceMutex.Release();
    instanceMutex.Close();
    return kEndThisStart;
}

bool TakeMutex(platform::NamedMutex& instanceMutex, std::uint32_t timeoutMs) {
    const platform::MutexWaitResult taken = instanceMutex.Wait(timeoutMs);
    return taken == platform::MutexWaitResult::kAcquired || taken == platform::MutexWaitResult::kAbandoned;
}

} // namespace

int HandleSecondInstance(platform::NamedMutex& instanceMutex, const SecondInstanceTimeouts& timeouts) {
    // Another handle may exist while nobody owns the mutex (a start that is only waiting for it, or
    // one that shows a message before it ends): then there is no first instance to look for.
    if (TakeMutex(instanceMutex, 0)) {
        return kGoOnWithStart;
    }
    // One look at the windows, so that every title is judged on the same moment of the first instance.
    const std::optional<std::int64_t> owner = NotedInstanceOwner();
    const std::vector<ui::WindowInfo> windows =
        ui::FindWindows({.pid = owner ? std::optional<qint64>(*owner) : std::nullopt});
    for (const InstanceRule& rule : Rules()) {
        const std::optional<ui::WindowRef> main = FindTitle(windows, rule.mainTitles);
        if (!main) {
            continue;
        }
        if (FindTitle(windows, rule.busyTitles)) {
            return EndThisStart(instanceMutex, rule.busyMessage);
        }
        const ui::SendResult closed = ui::CloseWindow(*main, timeouts.closeMs);
        // A window that went away meanwhile has been ended all the same.
        if (!closed.answered() && closed.status != ui::SendStatus::kNoWindow) {
            return EndThisStart(instanceMutex, kDoingAnotherProcess);
        }
        // The first instance saves the key store before it releases the mutex: read it only after.
        if (!TakeMutex(instanceMutex, timeouts.mutexWaitMs)) {
            return EndThisStart(instanceMutex, kDoingAnotherProcess);
        }
        return kGoOnWithStart;
    }
    return EndThisStart(instanceMutex, kDoingAnotherProcess);
}

} // namespace kestrum::app

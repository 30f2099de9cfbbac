// The second-instance rule: a Kestrum that finds "Kestrum730" taken looks for the first instance's
// dialogs by their titles; an idle one is closed and this start goes on once it owns the mutex, a busy
// one or none gives a message and ends this start.
#pragma once

#include <cstdint>

#include "platform/named_mutex.h"

namespace kestrum::app {

struct SecondInstanceTimeouts {
    // How long the first instance may take to handle the close request.
    int closeMs = 5000;
    // How long it may take to end its command and release the mutex after that.
    std::uint32_t mutexWaitMs = 60000;
};

enum HandleSecondInstanceResult : int {
    kEndThisStart = 0,  // a message was shown; the handle is closed
    kGoOnWithStart = 1, // this start owns the mutex now
};

// Strings of the busy messages and of the message for a first instance with no known dialog.
enum SecondInstanceMessage : int {
    kBusyGroupEditing = 232,
    kBusyMemberAdding = 233,
    kBusyLockSetting = 234,
    kDoingAnotherProcess = 235,
    kBusyTargetSetting = 280,
};

// `instanceMutex` is this start's handle of "Kestrum730", open but not owned. The windows searched
// are those of the process noted as the mutex's owner when it still runs, else every process's.
int HandleSecondInstance(platform::NamedMutex& instanceMutex, const SecondInstanceTimeouts& timeouts = {});

} // namespace kestrum::app

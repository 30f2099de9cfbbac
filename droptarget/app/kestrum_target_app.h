// Ckestrum_targetApp: one drop target per user. A second start brings the first one's window to the
// front (or says it runs) and ends; the first holds "KESTRUM_TARGET" for its life, asks for the login
// password in skip mode, and runs the window until it ends.
#pragma once

#include "platform/named_mutex.h"

namespace kestrum::target {

inline constexpr char16_t kTargetMutexName[] = u"KESTRUM_TARGET";

enum TargetExitCode : int {
    kTargetExitedNormally = 0,
};

class Ckestrum_targetApp {
public:
    // The whole run: returns when the program is to end. Needs the QApplication.
    void InitInstance();
    // Releases "KESTRUM_TARGET" when this instance holds it; the process's exit code.
    int ExitInstance();

private:
    // True when this is the only drop target; a second one has told the first and must end.
    bool TakeInstance();

    platform::NamedMutex targetMutex_;
};

} // namespace kestrum::target

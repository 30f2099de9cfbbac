/*
 * Blocks SIGTERM and SIGHUP for the object's lifetime and then restores the earlier mask.
 */
#include "platform/deferred_termination.h"

#include <pthread.h>

namespace kestrum::platform {

DeferredTermination::DeferredTermination() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

// A signal already blocked before construction stays blocked.
DeferredTermination::~DeferredTermination() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace kestrum::platform

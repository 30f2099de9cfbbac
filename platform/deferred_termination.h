// A run that must not be cut short half-way (the carry-over of a user's settings around a reinstall)
// holds SIGTERM and SIGHUP back until it is done: a logout or a closed terminal then ends the process
// right after its last step, its clean-up included, instead of in the middle of a copy.
#pragma once

#include <signal.h>

namespace kestrum::platform {

class DeferredTermination {
public:
    // Holds the two signals back in this thread and every thread or child it starts from here on
    // (children clear the mask themselves).
    DeferredTermination();
    // Lets them through again: one that came meanwhile now ends the process as it would have.
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

private:
    sigset_t previous_;
};

} // namespace kestrum::platform

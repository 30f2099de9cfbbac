// The waits of the temporary view's watch: a change in the view folder (inotify), the end of the
// viewer process (its pidfd) or a quiet second, and a stop that ends the wait from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/tempview/view_watch.h"

namespace kestrum::core {

class ChildProcess;

class WatchEvents {
public:
    virtual ~WatchEvents() = default;

    // Waits up to a second; Stopped from the first Stop on, whatever else happened.
    [[nodiscard]] virtual WatchEvent Next() = 0;
    // The viewer's end tells nothing any more; it is not waited for from now on.
    virtual void StopWatchingViewer() = 0;
    // Any thread: the watch is to end.
    virtual void Stop() = 0;
};

inline constexpr int kQuietMilliseconds = 1000;
// A viewer that ends this soon after the watch began was no viewer: it handed the file on.
inline constexpr std::chrono::milliseconds kHandOffTime{5000};

// The folder itself (not its sub-folders) and, when given, the viewer; the process is reaped when
// its end is seen. Without inotify the waits still end every second, so only the "a file is still
// being written" delay is lost; without a pidfd the viewer's end is asked after every wait.
// A viewer that ends within handOffTime of the start gives ViewerHandedOff, later ViewerEnded.
[[nodiscard]] std::unique_ptr<WatchEvents> WatchFolderAndViewer(const std::u16string& folder, ChildProcess* viewer,
                                                                std::chrono::milliseconds handOffTime = kHandOffTime);

} // namespace kestrum::core

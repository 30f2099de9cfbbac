#include "core/tempview/watch_events.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "core/tempview/child_process.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::core {

namespace {

// Every way a file in the folder gets written, replaced or removed: an editor that saves by
// renaming a new file over the old one counts as a change as much as one that writes in place.
constexpr std::uint32_t kFolderChanges =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

class FolderAndViewerEvents : public WatchEvents {
public:
    FolderAndViewerEvents(const std::u16string& folder, ChildProcess* viewer, std::chrono::milliseconds handOffTime)
        : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          viewer_(viewer), handOffEnd_(std::chrono::steady_clock::now() + handOffTime) {
        if (inotify_.IsOpen() &&
            ::inotify_add_watch(inotify_.Get(), platform::ToUtf8(folder).c_str(), kFolderChanges) < 0) {
            inotify_.Reset();
        }
    }

    WatchEvent Next() override {
        while (true) {
            if (stopped_.load()) {
                return WatchEvent::Stopped;
            }
            pollfd fds[3];
            nfds_t count = 0;
            const auto add = [&](int fd) {
                if (fd < 0) {
                    return -1;
                }
                fds[count] = pollfd{fd, POLLIN, 0};
                return static_cast<int>(count++);
            };
            add(wake_.Get());
            const int folderSlot = add(inotify_.Get());
            const int viewerSlot = add(viewer_ != nullptr ? viewer_->pidfd() : -1);
            const int ready = ::poll(fds, count, kQuietMilliseconds);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (stopped_.load()) {
                return WatchEvent::Stopped;
            }
            if (viewer_ != nullptr && ViewerHasEnded(ready > 0 && viewerSlot >= 0 && fds[viewerSlot].revents != 0)) {
                viewer_ = nullptr;
                // Single-instance programs hand the file to their running instance and end at once.
                return std::chrono::steady_clock::now() < handOffEnd_ ? WatchEvent::ViewerHandedOff
                                                                      : WatchEvent::ViewerEnded;
            }
            if (ready > 0 && folderSlot >= 0 && fds[folderSlot].revents != 0) {
                Drain();
                return WatchEvent::FolderChanged;
            }
            // A timeout, or a failed wait, which is treated as one.
            return WatchEvent::QuietSecond;
        }
    }

    void StopWatchingViewer() override { viewer_ = nullptr; }

    void Stop() override {
        stopped_.store(true);
        const std::uint64_t one = 1;
        // The flag already tells; the write only cuts the wait short.
        [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
    }

private:
    [[nodiscard]] bool ViewerHasEnded(bool pidfdReady) {
        if (viewer_->pidfd() >= 0) {
            return pidfdReady && viewer_->Reap();
        }
        return viewer_->Reap();
    }

    void Drain() {
        alignas(inotify_event) char buffer[4096];
        while (::read(inotify_.Get(), buffer, sizeof buffer) > 0) {
        }
    }

    platform::UniqueFd inotify_;
    platform::UniqueFd wake_;
    ChildProcess* viewer_;
    const std::chrono::steady_clock::time_point handOffEnd_;
    std::atomic<bool> stopped_{false};
};

} // namespace

std::unique_ptr<WatchEvents> WatchFolderAndViewer(const std::u16string& folder, ChildProcess* viewer,
                                                  std::chrono::milliseconds handOffTime) {
    return std::make_unique<FolderAndViewerEvents>(folder, viewer, handOffTime);
}

} // namespace kestrum::core

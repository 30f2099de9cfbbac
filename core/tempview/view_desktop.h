// ViewDesktop: what the temporary view needs from the desktop (open a file with its default
// application, tell whether the file is held, watch the view folder), with the real one.
#pragma once

#include <memory>
#include <string>

#include "core/tempview/child_process.h"
#include "core/tempview/watch_events.h"

namespace kestrum::core {

struct OpenedViewer {
    bool started = false;
    // The process to watch; may be missing even when started (nothing to watch).
    std::unique_ptr<ChildProcess> process;
};

class ViewDesktop {
public:
    virtual ~ViewDesktop() = default;

    // Opens the file with its default application; started false when none is associated or it
    // could not be started.
    [[nodiscard]] virtual OpenedViewer Open(const std::u16string& file) = 0;
    // A viewer has the file open.
    virtual bool IsHeld(const std::u16string& file) = 0;
    // Some program works in the folder or has it open.
    virtual bool IsFolderInUse(const std::u16string& folder) = 0;
    // The waits of the watch over the folder and, when given, the viewer.
    [[nodiscard]] virtual std::unique_ptr<WatchEvents> Watch(const std::u16string& folder, ChildProcess* viewer) = 0;
};

// The desktop's default application (DefaultViewerCommand) started in the file's folder, the
// holders found in /proc, the folder watched through inotify.
class SystemViewDesktop : public ViewDesktop {
public:
    [[nodiscard]] OpenedViewer Open(const std::u16string& file) override;
    bool IsHeld(const std::u16string& file) override;
    bool IsFolderInUse(const std::u16string& folder) override;
    [[nodiscard]] std::unique_ptr<WatchEvents> Watch(const std::u16string& folder, ChildProcess* viewer) override;
};

} // namespace kestrum::core

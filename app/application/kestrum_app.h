// CKestrumApp: the application object of the kestrum program. One run does one command: InitInstance
// prepares the process, keeps to one Kestrum at a time, watches the screen saver, reads the key store,
// runs the command of the command line and writes the key store back; ExitInstance ends the watch.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "app/application/screen_saver_watch.h"
#include "app/application/second_instance.h"
#include "app/command_context/command_context.h"
#include "app/screen_saver/screen_saver.h"
#include "platform/named_mutex.h"

namespace kestrum::app {

inline constexpr std::u16string_view kInstanceMutexName = u"Kestrum730";

// What a run uses from outside; null members take the real ones. Tests put fakes here.
struct KestrumAppServices {
    ScreenSaverState* screenSaver = nullptr; // the desktop's screen saver
    WatchPacer* watchPacer = nullptr;        // one round a second
    SecondInstanceTimeouts secondInstance = {};
};

class CKestrumApp : public CommandContext {
public:
    explicit CKestrumApp(KestrumAppServices services = {});
    ~CKestrumApp();
    CKestrumApp(const CKestrumApp&) = delete;
    CKestrumApp& operator=(const CKestrumApp&) = delete;

    // The whole run. `arguments` are the program's arguments after its name, one parameter each.
    // Always 0 (FALSE): the process ends afterwards without a message loop of its own.
    int InitInstance(std::span<const std::u16string> arguments);
    // Ends the screen-saver watch and waits for it; the exit status (KestrumExitStatus): kExitFailed when a
    // step of the command or the saving of the groups failed, when the command did not run (its gate ended
    // it, nothing was left to do) or a second start left the work to the first; else kExitDone.
    int ExitInstance();

    // Steps of InitInstance, public so that each can be run on its own.
    // Starts ScreenSaverWatch on its own thread; false when no thread could be made (the run goes on).
    bool StartScreenSaverWatch();
    void StopScreenSaverWatch();
    // DecryptGroupStore into GroupStoreState, LoadGroupStore for a legacy store, DeletePlainGroupStore
    // and MakeWorkFolders. A store that is present but unreadable is never saved over: the save refuses.
    void ReadKeyStore();
    // SaveGroupStore unless commandDone or the store already holds the table; message 297 (and a failed
    // run) when the save failed.
    void SaveKeyStoreUnlessDone();

    ScreenSaverState& screenSaver() { return *screenSaver_; }
    WatchPacer& watchPacer() { return *watchPacer_; }

    std::thread watchThread;
    std::atomic<int> watchStop{0};
    platform::NamedMutex instanceMutex;

private:
    void ReleaseInstanceMutex();

    DesktopScreenSaver desktopScreenSaver_;
    IntervalPacer intervalPacer_;
    ScreenSaverState* screenSaver_;
    WatchPacer* watchPacer_;
    SecondInstanceTimeouts secondInstanceTimeouts_;
};

} // namespace kestrum::app

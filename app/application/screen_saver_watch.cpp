#include "app/application/screen_saver_watch.h"

#include "app/application/kestrum_app.h"
#include "app/screen_saver/screen_saver.h"
#include "core/settings/settings_values.h"
#include "ui/modal_runner.h"

namespace kestrum::app {

void IntervalPacer::Pause() {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, interval_, [this] { return woken_; });
}

void IntervalPacer::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

int ScreenSaverWatchRound(ScreenSaverState& saver) {
    // Read on every round: the settings dialog may change it while a command runs.
    if (core::settings::ScrMode() != core::settings::kScreenSaverOn) {
        return kRoundRuleOff;
    }
    if (!saver.IsRunning()) {
        return kRoundNoScreenSaver;
    }
    // The ids are atomics that ModalRunner publishes; the quit itself is queued to the UI thread.
    bool posted = false;
    if (ui::ModalRunner::CurrentDialogId() != 0 && ui::ModalRunner::CurrentDialogVisible()) {
        ui::ModalRunner::PostQuit();
        posted = true;
    }
    if (ui::ModalRunner::MainWindowId() != 0) {
        ui::ModalRunner::PostQuit();
        posted = true;
    }
    return posted ? kRoundQuitPosted : kRoundNothingShown;
}

int ScreenSaverWatch(CKestrumApp& app) {
    while (app.watchStop.load() == 0) {
        app.watchPacer().Pause();
        // A stop that came during the pause must not post a quit into the end of the run.
        if (app.watchStop.load() != 0) {
            break;
        }
        ScreenSaverWatchRound(app.screenSaver());
    }
    return 0;
}

} // namespace kestrum::app

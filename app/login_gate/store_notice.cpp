/*
 * Shows the kept-store warning through a process-wide flag, so repeated checks warn at most once.
 * ResetStoreNotice clears that flag.
 */
#include "app/login_gate/store_notice.h"

#include <QDir>

#include "core/engine/engine_ui.h"
#include "core/groups/group_store.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

bool& NoticeShown() {
    static bool shown = false;
    return shown;
}

} // namespace

void TellStoreIsKeptOnce() {
    if (NoticeShown()) {
        return;
    }
    NoticeShown() = true;
    // The %s in the string becomes the store path, with native separators.
    const QString file = QDir::toNativeSeparators(QString::fromStdU16String(core::GroupStoreFilePath()));
    ui::MessageBoxes::ShowText(ui::LoadString(kStringStoreKept).replace(QStringLiteral("%s"), file),
                               core::MB_OK | core::MB_ICONWARNING);
}

bool GroupChangesWillBeSaved(int commandDone) {
    // Either a command marked as saving nothing or a kept store leads to the notice and false.
    if (commandDone == 0 && !core::GroupStoreIsKept()) {
        return true;
    }
    TellStoreIsKeptOnce();
    return false;
}

void ResetStoreNotice() {
    NoticeShown() = false;
}

} // namespace kestrum::app

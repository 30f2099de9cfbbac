/*
 * Runs the start-up sweep, then shows up to two warnings: one naming the copy a cut-short update
 * left, when CutShortUpdateCopy gives a path, and one listing each recovered copy that
 * TakeUnannouncedCopies hands over.
 */
#include "app/application/recovered_work.h"

#include <QString>

#include "core/engine/recovered_copies.h"
#include "core/recovery/cut_short_update.h"
#include "core/recovery/startup_sweep.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kRecoveredCopiesString = 401;
constexpr int kCutShortUpdateString = 527;

} // namespace

void SweepAndAnnounceRecoveredWork() {
    core::RunStartupSweep();
    // Said at every start until the update is run again: until then the copy may be the only one.
    if (const std::u16string copy = core::CutShortUpdateCopy(); !copy.empty()) {
        ui::MessageBoxes::ShowText(
            ui::LoadString(kCutShortUpdateString).replace(QStringLiteral("%1"), QString::fromStdU16String(copy)),
            core::MB_OK | core::MB_ICONWARNING);
    }
    const std::vector<std::u16string> copies = core::TakeUnannouncedCopies();
    // With no recovered copies the second message is not shown at all.
    if (copies.empty()) {
        return;
    }
    QString list;
    for (const std::u16string& copy : copies) {
        // Each path starts on its own line, so the list stands below the text that surrounds %s.
        list += QStringLiteral("\n") + QString::fromStdU16String(copy);
    }
    ui::MessageBoxes::ShowText(ui::LoadString(kRecoveredCopiesString).replace(QStringLiteral("%s"), list),
                               core::MB_OK | core::MB_ICONWARNING);
}

} // namespace kestrum::app

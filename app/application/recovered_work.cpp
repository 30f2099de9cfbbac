#include "app/application/recovered_work.h"

#include <QString>

#include "core/engine/recovered_copies.h"
#include "core/recovery/startup_sweep.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kRecoveredCopiesString = 401;

} // namespace

void SweepAndAnnounceRecoveredWork() {
    core::RunStartupSweep();
    const std::vector<std::u16string> copies = core::TakeUnannouncedCopies();
    if (copies.empty()) {
        return;
    }
    QString list;
    for (const std::u16string& copy : copies) {
        list += QStringLiteral("\n") + QString::fromStdU16String(copy);
    }
    ui::MessageBoxes::ShowText(ui::LoadString(kRecoveredCopiesString).replace(QStringLiteral("%s"), list),
                               core::MB_OK | core::MB_ICONWARNING);
}

} // namespace kestrum::app

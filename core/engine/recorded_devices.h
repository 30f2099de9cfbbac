// The identities a journal recorded, made good for this boot: a reboot may give a disk another device
// number (btrfs, LVM, device-mapper volumes, a stick in another port, network file systems), which
// would make every recorded item look like another one and leave it behind for good.
#pragma once

#include "core/engine/job_journal.h"

namespace kestrum::core {

// Gives each recorded identity the device number that the folder holding its name has now. The inode,
// the job's own random hidden name and that folder still tell the item apart: another item moved to
// the name has another inode, and one on another file system than its folder (a mount) another
// device. False when the folder of a recorded name cannot be looked at: its item may still be there,
// and the journal must stay.
[[nodiscard]] bool TakeCurrentDevices(JournalRecord& record);

} // namespace kestrum::core

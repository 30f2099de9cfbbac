/*
 * Refreshes the device part of each identity a journal record holds by looking at the folder of
 * each recorded name; inodes and names stay as recorded.
 */
#include "core/engine/recorded_devices.h"

#include "platform/path.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

// A folder that is gone holds no item either: the identity stays as it is and matches nothing.
[[nodiscard]] bool TakeCurrentDevice(const std::u16string& path, std::uint64_t& device) {
    // An empty name or device 0 means nothing was recorded there, so there is nothing to refresh,
    // and that is no failure.
    if (path.empty() || device == 0) {
        return true;
    }
    const std::u16string folderPath(platform::FindFolder(path));
    platform::Folder folder;
    const platform::FileResult opened = folder.Open(folderPath.empty() ? u"." : folderPath);
    if (opened == platform::FileResult::Ok) {
        device = folder.Status().identity.device;
    }
    // A folder that is gone still counts as looked at; any other open failure does not.
    return opened == platform::FileResult::Ok || opened == platform::FileResult::NotFound;
}

} // namespace

bool TakeCurrentDevices(JournalRecord& record) {
    bool looked = TakeCurrentDevice(record.aside, record.asideIdentity.device);
    // The call comes before && so that every name is refreshed even after one has failed.
    looked = TakeCurrentDevice(record.removing, record.removingDevice) && looked;
    for (JournalTemporary& temporary : record.temporaries) {
        looked = TakeCurrentDevice(temporary.path, temporary.identity.device) && looked;
    }
    return looked;
}

} // namespace kestrum::core

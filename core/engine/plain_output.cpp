#include "core/engine/plain_output.h"

#include "core/format/whitening.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"

namespace kestrum::core {

int UnWhitenIntoPlace(CipherContext& cipher, JobFolders& folders, const std::u16string& target,
                      const HeaderTimes& times, std::uint32_t attributes, platform::File input, ExistingPlain existing,
                      NewFileMode mode) {
    if (existing == ExistingPlain::Replace && platform::ItemKind(target) == platform::EntryKind::Directory) {
        return kUnWhitenOutputNotCreated;
    }
    std::u16string plain = folders.work();
    if (AppendPath(plain, u"plain-output") != kAppendPathDone) {
        return kUnWhitenOutputNotCreated;
    }
    int result = UnWhiten(cipher, plain, times, attributes, std::move(input));
    if (result == kUnWhitenDone) {
        const Placement how{.hiddenPrefix = u".KSU",
                            .attributes = OldAttributes::Drop,
                            .mode = mode,
                            .mayReplace = existing == ExistingPlain::Replace};
        if (PlaceFinishedFile(plain, target, how, folders.journal()) != kPlaceFileDone) {
            result = kUnWhitenOutputNotCreated;
        }
    }
    if (result != kUnWhitenDone) {
        RemoveItem(plain);
    }
    return result;
}

} // namespace kestrum::core

#include "core/engine/plain_output.h"

#include "core/engine/place_file.h"
#include "core/format/whitening.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace kestrum::core {

int UnWhitenIntoPlace(CipherContext& cipher, const std::u16string& target, const HeaderTimes& times,
                      std::uint32_t attributes, platform::File input, ExistingPlain existing) {
    std::u16string temporary;
    if (platform::MakeTempFileName(std::u16string(platform::FindFolder(target)), u".KSU", u"", temporary) !=
        platform::FileResult::Ok) {
        return kUnWhitenOutputNotCreated;
    }
    int result = UnWhiten(cipher, temporary, times, attributes, std::move(input));
    if (result == kUnWhitenDone) {
        const platform::FileResult moved = existing == ExistingPlain::Replace
                                               ? platform::MoveFileReplace(temporary, target)
                                               : platform::MoveFileNoReplace(temporary, target);
        if (moved != platform::FileResult::Ok) {
            result = kUnWhitenOutputNotCreated;
        }
    }
    if (result != kUnWhitenDone) {
        RemoveItem(temporary);
    }
    return result;
}

} // namespace kestrum::core

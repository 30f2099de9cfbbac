#include "core/groups/group_id.h"

#include "platform/secure_random.h"

namespace kestrum::core {

void MakeGroupId(std::span<char16_t, kMadeGroupIdCharacters + 1> out) {
    for (std::size_t i = 0; i < kMadeGroupIdCharacters; ++i) {
        // Folds 0..121 onto the digits and letters; the mapping is uneven and never reaches 'z',
        // and stored groups were made this way.
        std::uint32_t r = platform::SecureRandomBelow(122);
        if (r < 48) {
            r += 48;
        }
        if (r >= 58 && r <= 64) {
            r += 7;
        }
        if (r >= 91 && r <= 96) {
            r += 6;
        }
        out[i] = static_cast<char16_t>(r);
    }
    out[kMadeGroupIdCharacters] = u'\0';
}

} // namespace kestrum::core

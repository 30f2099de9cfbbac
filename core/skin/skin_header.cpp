/*
 * Decrypts a skin header with AES, each 16-byte block on its own under a schedule built from the
 * key text; an empty input succeeds without touching `out`, and the first refused block stops the
 * loop.
 */
#include "core/skin/skin_header.h"

#include "core/cipher/aes.h"

namespace kestrum::core {

const char* SkinKeyText() {
    return KESTRUM_SKIN_KEY_TEXT_VALUE;
}

int DecryptSkinHeader(const std::uint8_t* encrypted, std::size_t length, std::uint8_t* out) {
    if (length % kSkinHeaderBlock != 0) {
        return kSkinHeaderLengthNotBlocks;
    }
    if (length == 0) {
        return kSkinHeaderDecrypted;
    }
    AesDecryptSchedule schedule;
    MakeDecryptKeySchedule(reinterpret_cast<const std::uint8_t*>(SkinKeyText()), schedule);
    int result = kSkinHeaderDecrypted;
    for (std::size_t offset = 0; offset < length; offset += kSkinHeaderBlock) {
        if (DecryptBlock(encrypted + offset, out + offset, schedule) != kBlockDone) {
            result = kSkinHeaderBlockRefused;
            break;
        }
    }
    return result;
}

} // namespace kestrum::core
